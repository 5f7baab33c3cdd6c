#include "book/book.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "support/board_test_util.h"
#include "support/book_file.h"

using polyglot::Book;
using polyglot::Entry;

namespace {

struct ProbeBlock {
  std::string fen;
  uint64_t key = 0;
  std::vector<std::pair<std::string, int>> entries;  // file order
  std::string best;
  bool tie = false;
};

std::vector<ProbeBlock> readProbes() {
  std::ifstream in(std::string(QUILLFEN_TEST_DATA) + "/book/book-probes.txt");
  std::vector<ProbeBlock> blocks;
  ProbeBlock block;
  int field = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      if (field > 0) blocks.push_back(block);
      block = {};
      field = 0;
      continue;
    }
    std::istringstream words(line);
    if (field == 0)
      block.fen = line;
    else if (field == 1)
      block.key = std::stoull(line, nullptr, 16);
    else if (line.rfind("best ", 0) == 0) {
      std::string word;
      int weight;
      words >> word >> block.best >> weight >> word;
      block.tie = word == "tie";
    } else {
      std::string move;
      int weight;
      words >> move >> weight;
      block.entries.emplace_back(move, weight);
    }
    ++field;
  }
  if (field > 0) blocks.push_back(block);
  return blocks;
}

// The move word as the book writes it: castling as king takes own rook.
std::string rawText(uint16_t move) {
  std::string text = squareToText(Square((move >> 6) & 63)) + squareToText(Square(move & 63));
  if (int piece = (move >> 12) & 7) text += " nbrq"[piece];
  return text;
}

// How the engine writes a book move in standard chess.
std::string playedText(const std::string& raw) {
  static const std::map<std::string, std::string> castlings = {
      {"e1h1", "e1g1"}, {"e1a1", "e1c1"}, {"e8h8", "e8g8"}, {"e8a8", "e8c8"}};
  auto it = castlings.find(raw);
  return it == castlings.end() ? raw : it->second;
}

struct Legal {
  explicit Legal(const Position& p) : pos(&p) {
    pos.copyAttackData(p);
    pos.generateLegal();
  }
  const ValuedMove* moves() const { return pos.moves; }
  int count() const { return pos.moveCount - 1; }
  Position pos;
};

// The book move the engine finds in the position, as text ("" for none).
std::string probeText(Book& book, const Position& pos, bool best) {
  Legal legal(pos);
  Move m = book.probeBook(pos, best, legal.moves(), legal.count());
  return m ? moveToText(m) : "";
}

// How often each entry is drawn in many weighted draws.
std::vector<int> drawCounts(Book& book, const std::vector<Entry>& entries, int draws) {
  std::vector<int> counts(entries.size());
  for (int i = 0; i < draws; ++i) ++counts[book.chooseEntry(entries, false).value()];
  return counts;
}

// Each entry within five standard deviations of its weight's share.
void expectWeightShares(const std::vector<Entry>& entries, const std::vector<int>& counts, int draws) {
  double total = 0;
  for (const Entry& e : entries) total += e.weight;
  for (size_t i = 0; i < entries.size(); ++i) {
    double share = entries[i].weight / total;
    double sigma = std::sqrt(share * (1 - share) / draws);
    EXPECT_NEAR(double(counts[i]) / draws, share, 5 * sigma + 1e-9)
        << "entry " << i << " weight " << entries[i].weight << " of " << total;
  }
}

const uint64_t START_KEY = 0x463B96181691FC9CULL;

}  // namespace

TEST(Book, EveryProbeOfTheSharedBook) {
  CastlingStateGuard guard;
  Book book(sharedBookPath());
  ASSERT_TRUE(book.isOpen());
  EXPECT_EQ(book.entryCount, 92954u);
  const auto blocks = readProbes();
  ASSERT_EQ(blocks.size(), 60u);
  for (const ProbeBlock& block : blocks) {
    SCOPED_TRACE(block.fen);
    Position pos(block.fen);
    ASSERT_EQ(pos.hashKey, block.key);
    Legal legal(pos);

    // The hit, the entries before it backwards, then those after it.
    std::vector<Entry> got = book.entriesFor(block.key);
    ASSERT_EQ(got.size(), block.entries.size());
    const auto& file = block.entries;
    auto hit = std::find(file.begin(), file.end(), std::make_pair(rawText(got[0].move), int(got[0].weight)));
    ASSERT_NE(hit, file.end());
    std::vector<std::pair<std::string, int>> expected(std::make_reverse_iterator(hit + 1), file.rend());
    expected.insert(expected.end(), hit + 1, file.end());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(rawText(got[i].move), expected[i].first) << i;
      EXPECT_EQ(got[i].weight, expected[i].second) << i;
    }

    // Every entry converts to its legal move (castling to the king's destination).
    for (const Entry& e : got) {
      Move m = polyglot::matchLegal(polyglot::toEngineMove(e.move, pos), legal.moves(), legal.count());
      EXPECT_EQ(m ? moveToText(m) : "", playedText(rawText(e.move)));
    }

    // The best weight: the first of the largest in collection order.
    auto first =
        std::max_element(got.begin(), got.end(), [](const Entry& a, const Entry& b) { return a.weight < b.weight; });
    const std::string best = probeText(book, pos, true);
    EXPECT_EQ(best, playedText(rawText(first->move)));
    if (!block.tie) {
      EXPECT_EQ(best, playedText(block.best));
    }
  }
  EXPECT_TRUE(book.entriesFor(0x0123456789ABCDEFULL).empty());
}

TEST(Book, RandomDrawsFollowTheWeights) {
  Book book(sharedBookPath());
  book.seedRandom(20240601);
  // Ten entries, weights 378 down to 5.
  const std::vector<Entry> entries = book.entriesFor(0xB1D7D83F4F9DBDEAULL);
  ASSERT_EQ(entries.size(), 10u);
  const int draws = 40000;
  expectWeightShares(entries, drawCounts(book, entries, draws), draws);

  // Weights whose sum passes the generator's 15-bit range still get their shares.
  const std::vector<Entry> heavy = {{1, 1, 30000}, {1, 2, 30000}, {1, 3, 5000}, {1, 4, 1}};
  expectWeightShares(heavy, drawCounts(book, heavy, draws), draws);
}

TEST(Book, WeightsZeroFiveFive) {
  CastlingStateGuard guard;
  Position start;
  ASSERT_EQ(start.hashKey, START_KEY);
  // Neighbouring keys on both sides; the search hits the middle entry (d2d4).
  BookFile file("zero_five_five.bin", bookBytes({{START_KEY - 1, bookMove("a2a3"), 9},
                                                 {START_KEY, bookMove("e2e4"), 0},
                                                 {START_KEY, bookMove("d2d4"), 5},
                                                 {START_KEY, bookMove("c2c4"), 5},
                                                 {START_KEY + 1, bookMove("h2h3"), 9}}));
  Book book(file.path());
  ASSERT_EQ(book.entryCount, 5u);
  std::vector<Entry> entries = book.entriesFor(START_KEY);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(rawText(entries[0].move), "d2d4");
  EXPECT_EQ(rawText(entries[1].move), "e2e4");
  EXPECT_EQ(rawText(entries[2].move), "c2c4");

  EXPECT_EQ(probeText(book, start, true), "d2d4");
  book.seedRandom(7);
  std::map<std::string, int> seen;
  for (int i = 0; i < 2000; ++i) ++seen[probeText(book, start, false)];
  EXPECT_EQ(seen.count("e2e4"), 0u);
  EXPECT_NEAR(seen["d2d4"], 1000, 150);
  EXPECT_NEAR(seen["c2c4"], 1000, 150);
}

TEST(Book, SingleEntryAndAllWeightsZero) {
  CastlingStateGuard guard;
  Position start;
  {
    BookFile file("single.bin", bookBytes({{START_KEY, bookMove("g1f3"), 3}}));
    Book book(file.path());
    EXPECT_EQ(probeText(book, start, true), "g1f3");
    EXPECT_EQ(probeText(book, start, false), "g1f3");
  }
  // A weight of 0 is "never play": with nothing else the position has no book move.
  BookFile file("all_zero.bin", bookBytes({{START_KEY, bookMove("g1f3"), 0},
                                           {START_KEY, bookMove("b1c3"), 0},
                                           {START_KEY, bookMove("e2e4"), 0}}));
  Book book(file.path());
  EXPECT_EQ(probeText(book, start, true), "");
  for (int i = 0; i < 50; ++i) EXPECT_EQ(probeText(book, start, false), "");
}

TEST(Book, CastlingEntriesNeedTheRight) {
  CastlingStateGuard guard;
  struct Case {
    const char* fen;
    bool chess960;
    const char* entry;
    const char* played;  // "" for no move
  };
  const Case cases[] = {
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false, "e1h1", "e1g1"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", false, "e1a1", "e1c1"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", false, "e8h8", "e8g8"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", false, "e8a8", "e8c8"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq - 0 1", false, "e1h1", ""},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Kkq - 0 1", false, "e1a1", ""},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQq - 0 1", false, "e8h8", ""},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQk - 0 1", false, "e8a8", ""},
      // The rights of the other colour do not count.
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w kq - 0 1", false, "e1h1", ""},
      // Chess960 encodes castling as king takes own rook. Here the king's destination g1
      // is also a plain king move, which a castling entry must not turn into.
      {"r4k1r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R w KQkq - 0 1", true, "f1h1", "f1h1"},
      {"r4k1r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R w KQkq - 0 1", true, "f1a1", "f1a1"},
      {"r4k1r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R b KQkq - 0 1", true, "f8h8", "f8h8"},
      {"r4k1r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R w Qkq - 0 1", true, "f1h1", ""},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", true, "e1h1", "e1h1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.entry);
    Position pos(c.fen);
    chess960 = c.chess960;
    BookFile file("castling.bin", bookBytes({{pos.hashKey, bookMove(c.entry), 1}}));
    Book book(file.path());
    Legal legal(pos);
    Move m = book.probeBook(pos, true, legal.moves(), legal.count());
    if (*c.played) {
      EXPECT_EQ(moveType(m), CASTLING);
      EXPECT_EQ(moveToText(m), c.played);
    } else {
      EXPECT_EQ(m, MOVE_NONE) << moveToText(m);
    }
  }
}

TEST(Book, PromotionCodes) {
  CastlingStateGuard guard;
  Position pos("3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1");
  const struct {
    const char* entry;
    int piece;
    const char* played;
  } cases[] = {
      {"e7e8", 1, "e7e8n"}, {"e7e8", 2, "e7e8b"}, {"e7e8", 3, "e7e8r"}, {"e7e8", 4, "e7e8q"},
      {"e7d8", 1, "e7d8n"}, {"e7d8", 4, "e7d8q"}, {"e7e8", 5, ""},      {"e7e8", 7, ""},  // no such promotion piece
      {"e7f8", 4, ""},                                                                    // not a legal move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + std::to_string(c.piece));
    BookFile file("promotion.bin", bookBytes({{pos.hashKey, bookMove(c.entry, c.piece), 1}}));
    Book book(file.path());
    EXPECT_EQ(probeText(book, pos, true), c.played);
    EXPECT_EQ(probeText(book, pos, false), c.played);
  }
}

TEST(Book, OnlyTheChosenEntryIsTried) {
  CastlingStateGuard guard;
  Position start;
  // e2e5 is not a legal move; the legal g1f3 is not chosen in either mode.
  BookFile file("illegal.bin", bookBytes({{START_KEY, bookMove("g1f3"), 0}, {START_KEY, bookMove("e2e5"), 9}}));
  Book book(file.path());
  EXPECT_EQ(probeText(book, start, true), "");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(probeText(book, start, false), "");
}

// Damaged or missing files never give a move that is not legal, and never fail.
TEST(Book, DamagedFiles) {
  CastlingStateGuard guard;
  Position start;
  const std::string good = bookBytes({{START_KEY, bookMove("e2e4"), 1}, {START_KEY + 1, bookMove("d2d4"), 1}});
  {
    Book missing(scratchPath("no_such_book.bin"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_EQ(probeText(missing, start, false), "");
    Book directory(testing::TempDir());
    EXPECT_EQ(probeText(directory, start, false), "");
  }
  const struct {
    const char* name;
    std::string bytes;
    uint64_t entries;
    const char* played;
  } cases[] = {
      {"empty", "", 0, ""},
      {"partial entry only", good.substr(0, 10), 0, ""},
      {"trailing partial entry", good + good.substr(0, 7), 2, "e2e4"},
      {"last entry cut short", good.substr(0, 28), 1, "e2e4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BookFile file("damaged.bin", c.bytes);
    Book book(file.path());
    EXPECT_EQ(book.entryCount, c.entries);
    EXPECT_EQ(probeText(book, start, true), c.played);
    EXPECT_EQ(probeText(book, start, false), c.played);
  }

  // Garbage: random bytes, then records of the start key with random move words
  // (promotion codes 5-7, from = to, squares of the opponent) in random order.
  std::mt19937_64 random(99);
  std::string noise;
  for (int i = 0; i < 16 * 4096 + 5; ++i) noise += char(random());
  std::vector<BookRecord> records;
  for (int i = 0; i < 400; ++i)
    records.push_back({i % 3 ? START_KEY : random(), uint16_t(random()), uint16_t(random() % 3)});
  Legal legal(start);
  auto isLegal = [&](Move m) {
    return std::any_of(legal.moves(), legal.moves() + legal.count(), [m](ValuedMove vm) { return moveOf(vm) == m; });
  };
  for (const std::string& bytes : {noise, bookBytes(records)}) {
    BookFile file("garbage.bin", bytes);
    Book book(file.path());
    book.seedRandom(5);
    for (int i = 0; i < 200; ++i) {
      Move m = book.probeBook(start, i % 2, legal.moves(), legal.count());
      EXPECT_TRUE(!m || isLegal(m)) << moveToText(m);
    }
  }
}

// A key with more entries than a move's time allows to read: the binary search's hit
// and the entries next to it, a few hundred at most, in the usual order.
TEST(Book, ReadsAFewHundredEntriesOfAKeyAtMost) {
  std::vector<BookRecord> records;
  for (int i = 0; i < 5000; ++i) records.push_back({START_KEY, bookMove("e2e4"), uint16_t(i)});
  BookFile file("crowded.bin", bookBytes(records));
  Book book(file.path());
  const std::vector<Entry> entries = book.entriesFor(START_KEY);
  ASSERT_EQ(entries.size(), Book::MAX_ENTRIES_PER_KEY);
  // The hit is entry 2500 (the first middle), then the ones before it going backwards.
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].weight, 2500 - i) << i;
}
