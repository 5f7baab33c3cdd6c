#include "book/book.h"

#include <unistd.h>

#include <ctime>

#include "board/castling.h"
#include "util/output.h"

namespace polyglot {

namespace {

constexpr uint64_t ENTRY_SIZE = 16;
constexpr Move FROM_TO_PROMOTION = 0x3FFF;

uint64_t readBigEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

Book::Book(std::string bookPath) : path(std::move(bookPath)), file_(path) {
  if (isOpen())
    entryCount = file_.size() / ENTRY_SIZE;
  else
    printInfo("Book file " + echo(path) + " ignored: " + file_.error());
  generator.seed(uint32_t(uint64_t(getpid()) * uint64_t(std::time(nullptr))));
}

bool Book::readEntry(uint64_t index, Entry& entry) {
  unsigned char bytes[ENTRY_SIZE];
  if (!file_.readAt(index * ENTRY_SIZE, bytes, ENTRY_SIZE)) return false;
  entry.key = readBigEndian(bytes, 8);
  entry.move = uint16_t(readBigEndian(bytes + 8, 2));
  entry.weight = uint16_t(readBigEndian(bytes + 10, 2));
  return true;
}

std::vector<Entry> Book::entriesFor(uint64_t key) {
  std::vector<Entry> found;
  if (!isOpen()) return found;

  // Any entry of the key will do; an unsorted file merely hides some keys.
  uint64_t low = 0, high = entryCount, hit = 0;
  Entry entry{};
  bool match = false;
  while (low < high && !match) {
    const uint64_t mid = low + (high - low) / 2;
    if (!readEntry(mid, entry)) return {};
    if (entry.key == key) {
      match = true;
      hit = mid;
    } else if (entry.key < key)
      low = mid + 1;
    else
      high = mid;
  }
  if (!match) return found;

  found.push_back(entry);
  for (uint64_t i = hit; i-- > 0 && found.size() < MAX_ENTRIES_PER_KEY;) {
    if (!readEntry(i, entry)) return {};
    if (entry.key != key) break;
    found.push_back(entry);
  }
  for (uint64_t i = hit + 1; i < entryCount && found.size() < MAX_ENTRIES_PER_KEY; ++i) {
    if (!readEntry(i, entry)) return {};
    if (entry.key != key) break;
    found.push_back(entry);
  }
  return found;
}

uint32_t Book::nextRandom() { return uint32_t(generator() >> 16) & 0x7FFF; }

// Uniform in 0 ... n - 1: enough 15-bit draws to cover n, and draws in the incomplete
// top part of the range are repeated, so no entry is favoured by its place in the list.
uint64_t Book::randomBelow(uint64_t n) {
  constexpr uint64_t SPAN_LIMIT = uint64_t(1) << 48;
  for (;;) {
    uint64_t value = 0, span = 1;
    while (span < n && span < SPAN_LIMIT) {
      value = value << 15 | nextRandom();
      span <<= 15;
    }
    if (value < span - span % n) return value % n;
  }
}

// A weight of 0 means "never play": positions whose entries all weigh 0 have no move.
std::optional<size_t> Book::chooseEntry(const std::vector<Entry>& entries, bool best) {
  size_t chosen = 0;
  uint64_t total = 0;
  for (const Entry& e : entries) total += e.weight;
  if (total == 0) return std::nullopt;
  if (best) {
    for (size_t i = 1; i < entries.size(); ++i)
      if (entries[i].weight > entries[chosen].weight) chosen = i;
    return chosen;
  }
  const uint64_t r = randomBelow(total);
  uint64_t sum = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    sum += entries[i].weight;
    if (r < sum) return i;
  }
  return chosen;
}

Move Book::probeBook(const Position& position, bool best, const ValuedMove* legalMoves, int count) {
  std::vector<Entry> entries = entriesFor(position.hashKey);
  const std::optional<size_t> chosen = entries.empty() ? std::nullopt : chooseEntry(entries, best);
  if (!chosen) return MOVE_NONE;
  return matchLegal(toEngineMove(entries[*chosen].move, position), legalMoves, count);
}

Move toEngineMove(uint16_t bookMove, const Position& position) {
  const Square to = Square(bookMove & 63);
  const Square from = Square((bookMove >> 6) & 63);
  const int piece = (bookMove >> 12) & 7;
  if (piece > 4) return MOVE_NONE;
  if (piece != 0) return makePromotion(from, to, PieceType(4 - piece));

  // The format writes castling as the king taking its own rook, which is the engine's
  // own encoding in Chess960 mode; standard mode wants the king's destination.
  const Color side = position.sideToMove;
  if (from == castleKingSquare[side] && position.board[from] == makePiece(KING, side)) {
    for (bool queenSide : {false, true}) {
      const int index = castlingIndex(side, queenSide);
      if ((position.castlingRights & castlingBit(index)) && to == castleRookSquare[index])
        return makeMove(from, chess960 ? to : CASTLE_KING_TO[index], CASTLING);
    }
  }
  return makeMove(from, to);
}

Move matchLegal(Move m, const ValuedMove* legalMoves, int count) {
  if (!m) return MOVE_NONE;
  for (int i = 0; i < count; ++i)
    if ((moveOf(legalMoves[i]) & FROM_TO_PROMOTION) == (m & FROM_TO_PROMOTION)) return moveOf(legalMoves[i]);
  return MOVE_NONE;
}

}  // namespace polyglot
