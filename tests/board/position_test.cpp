#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "board/validate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "support/board_test_util.h"
#include "support/perft_suite.h"

namespace {

struct Snapshot {
  std::string fen;
  uint64_t key;
  Square rooks[4];
  Square kings[2];
  bool chess960;
  int32_t historyPlies;

  explicit Snapshot(const Position& p)
      : fen(p.fen()), key(p.hashKey), chess960(::chess960), historyPlies(::historyPlies) {
    for (int i = 0; i < 4; ++i) rooks[i] = castleRookSquare[i];
    for (int c = 0; c < 2; ++c) kings[c] = castleKingSquare[c];
  }
  bool operator==(const Snapshot& o) const {
    return fen == o.fen && key == o.key && std::equal(rooks, rooks + 4, o.rooks) &&
           std::equal(kings, kings + 2, o.kings) && chess960 == o.chess960 && historyPlies == o.historyPlies;
  }
};

std::vector<std::string> fields(const std::string& fen) {
  std::vector<std::string> words;
  std::istringstream in(fen);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace

TEST(Fen, StartPosition) {
  Position position;
  EXPECT_EQ(position.fen(), Position::START_FEN);
  EXPECT_EQ(position.hashKey, 0x463B96181691FC9CULL);
  EXPECT_EQ(position.materialKey, 237490);  // 1839 + the weights of the full set
  EXPECT_EQ(position.epSquare, SQ_NONE);
  EXPECT_EQ(position.castlingRights, 15);
  EXPECT_EQ(position.kingSquare[WHITE], sq("e1"));
  EXPECT_EQ(position.kingSquare[BLACK], sq("e8"));
  EXPECT_EQ(position.previous, nullptr);
  EXPECT_EQ(position.material, &MaterialTable[237490]);
  EXPECT_EQ(position.pawnEntry->key, position.pawnKey);
  EXPECT_EQ(findInconsistency(position), "");
}

TEST(Fen, PrintedBoard) {
  Position position;
  const std::string separator = " +---+---+---+---+---+---+---+---+\n";
  std::string expected = "\n" + separator;
  for (const char* rank :
       {"rnbqkbnr", "pppppppp", "        ", "        ", "        ", "        ", "PPPPPPPP", "RNBQKBNR"}) {
    for (int f = 0; f < 8; ++f) expected += std::string(" | ") + rank[f];
    expected += " |\n" + separator;
  }
  expected +=
      "\nChecked:         false\nEvaluation:      0\nFen:             rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w "
      "KQkq - 0 1"
      "\nHash:            463B96181691FC9C\nMaterial Key:    0000000000039FB2\n";
  EXPECT_EQ(position.print(), expected);

  Position checked("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1");
  EXPECT_NE(checked.print().find("Checked:         true\n"), std::string::npos);
}

TEST(Fen, RefusedTextsLeaveEverythingAsItWas) {
  struct Case {
    const char* fen;
    FenError error;
  };
  const Case cases[] = {
      {"", FenError::PLACEMENT},
      {"hello world", FenError::PLACEMENT},
      {"\x01\x02\x03\xff", FenError::PLACEMENT},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", FenError::PLACEMENT},  // nine ranks
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", FenError::PLACEMENT},             // seven ranks
      {"rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::PLACEMENT},     // short rank
      {"rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::PLACEMENT},   // long rank
      {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::PLACEMENT},
      {"rnbqkbnr/pppppppp/44/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FenError::NONE},  // 4 + 4 is a rank
      {"8/8/8/8/8/8/8/8 w - - 0 1", FenError::KINGS},
      {"4k3/8/8/8/8/8/8/8 w - - 0 1", FenError::KINGS},
      {"k7/8/8/8/8/8/8/K6K w - - 0 1", FenError::KINGS},
      {"kk6/8/8/8/8/8/8/K7 w - - 0 1", FenError::KINGS},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", FenError::PAWN_ON_BACK_RANK},
      {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", FenError::PAWN_ON_BACK_RANK},
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", FenError::TOO_MANY_MEN},  // nine pawns
      {"4k3/8/8/8/8/NNNNNNNN/PPPPPPPP/4K3 w - - 0 1", FenError::TOO_MANY_MEN},
      {"4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", FenError::IMPOSSIBLE_MATERIAL},
      {"4k3/8/8/8/8/8/PPPPPPP1/QQQ1K3 w - - 0 1", FenError::IMPOSSIBLE_MATERIAL},
      {"4k3/8/8/8/8/8/PPPPPPP1/QQ2K3 w - - 0 1", FenError::NONE},  // one promotion, one pawn gone
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", FenError::SIDE_TO_MOVE},
      {"4k3/8/8/8/8/8/8/4K3  w - - 0 1", FenError::SIDE_TO_MOVE},
      {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", FenError::OPPONENT_IN_CHECK},
      {"8/8/8/3kK3/8/8/8/8 b - - 0 1", FenError::OPPONENT_IN_CHECK},
      {"4k3/8/8/8/8/8/8/4K2r b - - 0 1", FenError::OPPONENT_IN_CHECK},
  };
  CastlingStateGuard guard;
  for (const auto& c : cases) {
    Position position("r3k2r/8/8/8/8/8/8/1R2K1R1 b kq - 3 1");
    historyPlies = 7;
    Snapshot before(position);
    FenError why = FenError::KINGS;
    bool accepted = position.setFromFEN(c.fen, &why);
    EXPECT_EQ(why, c.error) << c.fen;
    EXPECT_EQ(accepted, c.error == FenError::NONE) << c.fen;
    if (!accepted)
      EXPECT_TRUE(Snapshot(position) == before) << c.fen;
    else
      EXPECT_EQ(findInconsistency(position), "") << c.fen;
  }
}

TEST(Fen, MissingAndMalformedFieldsTakeTheDefaults) {
  struct Case {
    const char* fen;
    const char* written;
  };
  const Case cases[] = {
      {"8/8/8/8/8/8/8/K6k", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k b", "8/8/8/8/8/8/8/K6k b - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w -", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkqZ?- - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"},
      {"8/8/8/8/8/8/8/K6k w - z9 abc", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w - e 3", "8/8/8/8/8/8/8/K6k w - - 3 1"},
      {"8/8/8/8/8/8/8/K6k w - - 12x 40", "8/8/8/8/8/8/8/K6k w - - 12 1"},
      {"8/8/8/8/8/8/8/K6k w - - 100 1", "8/8/8/8/8/8/8/K6k w - - 100 1"},
      {"8/8/8/8/8/8/8/K6k w - - 99999 1", "8/8/8/8/8/8/8/K6k w - - 255 1"},  // the counter is 8 bits wide
      {"8/8/8/8/8/8/8/K6k w - - -5 1", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/K6k w - -     7", "8/8/8/8/8/8/8/K6k w - - 7 1"},
      // Characters that are no piece letters, digits or slashes are skipped.
      {"8/8/8/8/8/8/8/K6k~ w - - 0 1", "8/8/8/8/8/8/8/K6k w - - 0 1"},
      {"8/8/8/8/8/8/8/Kx6k w - - 0 1", "8/8/8/8/8/8/8/K6k w - - 0 1"},
  };
  CastlingStateGuard guard;
  for (const auto& c : cases) {
    Position position;
    ASSERT_TRUE(position.setFromFEN(c.fen)) << c.fen;
    EXPECT_EQ(position.fen(), c.written) << c.fen;
  }
  Position hundred("8/8/8/8/8/8/8/K6k w - - 100 1");
  EXPECT_EQ(hundred.drawPlyCount, 100);
}

TEST(Fen, EnPassantSquareOnlyWhenACaptureIsPossible) {
  struct Case {
    const char* fen;
    Square expected;
  };
  const Case cases[] = {
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", SQ_NONE},  // no Black pawn beside e4
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", sq("e3")},
      {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", SQ_NONE},  // rank of the other side
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1", sq("d6")},
      {"rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d3 0 1", SQ_NONE},  // d3 with White to move
      {"4k3/8/8/8/3p4/8/8/4K3 b - e3 0 1", SQ_NONE},                              // no pawn on e4
      {"4k3/8/8/8/3pN3/8/8/4K3 b - e3 0 1", SQ_NONE},                             // a knight on e4
      {"4k3/8/8/8/3pP3/4N3/8/4K3 b - e3 0 1", SQ_NONE},                           // e3 itself occupied
      {"4k3/8/8/8/3pP3/8/4N3/4K3 b - e3 0 1", SQ_NONE},                           // e2, where it came from
      {"4k3/8/8/8/3pP3/8/8/4K3 b - e9 0 1", SQ_NONE},
      {"4k3/8/8/8/3pP3/8/8/4K3 b - i3 0 1", SQ_NONE},
  };
  for (const auto& c : cases) {
    Position position(c.fen);
    EXPECT_EQ(position.epSquare, c.expected) << c.fen;
    EXPECT_EQ(findInconsistency(position), "") << c.fen;
  }
  // A dropped square leaves the key of the same position without one.
  Position withSquare("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
  Position without("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
  EXPECT_EQ(withSquare.hashKey, without.hashKey);
  EXPECT_EQ(withSquare.hashKey, 0x823C9B50FD114196ULL);
}

TEST(Fen, CastlingFields) {
  CastlingStateGuard guard;
  chess960 = false;
  {
    Position position("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    EXPECT_EQ(position.castlingRights, 15);
    EXPECT_EQ(castleRookSquare[0], sq("h1"));
    EXPECT_EQ(castleRookSquare[1], sq("a1"));
    EXPECT_EQ(castleRookSquare[2], sq("h8"));
    EXPECT_EQ(castleRookSquare[3], sq("a8"));
    EXPECT_FALSE(chess960);
    EXPECT_EQ(position.hashKey, 0x463B96181691FC9CULL);
    EXPECT_EQ(position.fen(), Position::START_FEN);
  }
  {
    // No rights in the FEN: Chess960 mode and the configuration stay as they were.
    Position position("8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(position.castlingRights, 0);
    EXPECT_FALSE(chess960);
    chess960 = true;
    position.setFromFEN("8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_TRUE(chess960);
    chess960 = false;
  }
  {
    // A Chess960 arrangement in plain letters switches Chess960 on and writes back the same.
    Position position("1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1");
    EXPECT_TRUE(chess960);
    EXPECT_EQ(castleRookSquare[0], sq("c1"));
    EXPECT_EQ(castleRookSquare[1], sq("a1"));
    EXPECT_EQ(castleRookSquare[2], sq("g8"));
    EXPECT_EQ(castleRookSquare[3], sq("b8"));
    EXPECT_EQ(castleKingSquare[WHITE], sq("b1"));
    EXPECT_EQ(position.fen(), "1r1k2r1/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1");
    chess960 = false;
  }
  {
    // K and Q mean the outermost rook: with rooks on a1 and b1, Q is the a1 rook and
    // the position stays a standard one.
    Position position("4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1");
    EXPECT_EQ(position.castlingRights, 2);
    EXPECT_EQ(castleRookSquare[1], sq("a1"));
    EXPECT_FALSE(chess960);
    EXPECT_EQ(position.fen(), "4k3/8/8/8/8/8/8/RR2K3 w Q - 0 1");
    for (const auto& move : legalMoveTexts(position)) EXPECT_NE(move, "e1c1");  // b1 is in the way
  }
  {
    // The file letter names the inner rook: a Chess960 castling, written with its file.
    Position position("4k3/8/8/8/8/8/8/RR2K3 w B - 0 1");
    EXPECT_EQ(castleRookSquare[1], sq("b1"));
    EXPECT_TRUE(chess960);
    EXPECT_EQ(position.fen(), "4k3/8/8/8/8/8/8/RR2K3 w B - 0 1");
    auto moves = legalMoveTexts(position);
    EXPECT_NE(std::find(moves.begin(), moves.end(), "e1b1"), moves.end());
    chess960 = false;
  }
  {
    // Letters whose king or rook is not in place add no right.
    struct Case {
      const char* fen;
      uint8_t rights;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0},      // no rooks at all
        {"4k3/8/8/8/4K3/8/8/R6R w KQ - 0 1", 0},      // king off its first rank
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", 13},  // no White queen-side rook
        {"r3k2r/8/8/8/8/8/8/R3K2R w EBeb - 0 1", 0},  // files with no rook (or the king)
        {"r3k2r/8/8/8/8/8/8/R3K2R w Hh - 0 1", 5},
    };
    for (const auto& c : cases) {
      Position position(c.fen);
      EXPECT_EQ(position.castlingRights, c.rights) << c.fen;
      EXPECT_EQ(findInconsistency(position), "") << c.fen;
    }
    chess960 = false;
  }
  {
    // The suite position where the first rook from the king (d8) and the outermost
    // one (a8) differ: q is the a8 rook, so Black cannot castle here.
    Position position("r2r3k/p7/3p4/8/8/P6P/8/R3K2R b KQq - 0 1");
    EXPECT_EQ(castleRookSquare[3], sq("a8"));
    EXPECT_EQ(legalMoveTexts(position).size(), 14u);
    // Chess960 mode, because Black's king is not on e8; the writer names the rook.
    EXPECT_TRUE(chess960);
    EXPECT_EQ(position.fen(), "r2r3k/p7/3p4/8/8/P6P/8/R3K2R b KQa - 0 1");
    chess960 = false;
  }
}

TEST(Fen, MaterialKey) {
  struct Case {
    const char* fen;
    int32_t key;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1839},
      {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 1839 + 729},
      {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", 1839 + 1458},
      {"r3k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1839 + 486 - 405},
      {"4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", 1839 + 2916 + 26244},
      {"4k3/8/8/8/8/8/PPPPPPP1/NNN1K3 w - - 0 1", MATERIAL_KEY_UNUSUAL},  // three knights
      {"4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", MATERIAL_KEY_UNUSUAL},
  };
  for (const auto& c : cases) {
    Position position(c.fen);
    EXPECT_EQ(position.materialKey, c.key) << c.fen;
  }
}

// Every suite position writes back as read (counter 0, full-move number 1, the
// en-passant field by the polyglot rule); where Chess960 mode makes the writer name
// rook files, the text reads back to the same position and key.
TEST(Fen, SuitePositionsWriteBackAsRead) {
  CastlingStateGuard guard;
  int exact = 0;
  for (const char* file : {"tricky.perft", "random100.perft", "chess960.perft"}) {
    for (const auto& record : readPerftSuite(file)) {
      chess960 = false;
      Position position;
      ASSERT_TRUE(position.setFromFEN(record.fen())) << record.id;
      EXPECT_EQ(findInconsistency(position), "") << record.id;
      std::vector<std::string> in = fields(record.fen()), out = fields(position.fen());
      ASSERT_EQ(out.size(), 6u);
      EXPECT_EQ(out[0], in[0]) << record.id;
      EXPECT_EQ(out[1], in[1]) << record.id;
      EXPECT_EQ(out[3], position.epSquare == SQ_NONE ? "-" : in[3]) << record.id;
      if (position.epSquare != SQ_NONE) {
        EXPECT_EQ(out[3], in[3]) << record.id;
      }
      EXPECT_EQ(out[4] + out[5], "01") << record.id;
      if (!chess960 && in[2].find_first_not_of("KQkq-") == std::string::npos) {
        EXPECT_EQ(out[2], in[2]) << record.id;
        ++exact;
      }
      // Reading a FEN sets the process-wide castling configuration, so take the text
      // before another position is read.
      const bool mode = chess960;
      const std::string written = position.fen();
      Position again("8/8/8/8/8/8/8/K6k w - - 0 1");
      ASSERT_TRUE(again.setFromFEN(written)) << record.id;
      EXPECT_EQ(chess960, mode);
      EXPECT_EQ(again.hashKey, position.hashKey) << record.id;
      EXPECT_EQ(again.castlingRights, position.castlingRights) << record.id;
      EXPECT_EQ(again.fen(), written) << record.id;
    }
  }
  EXPECT_GT(exact, 110);  // the standard positions, all but the X-FEN ones
}

// Random damage to valid FEN text: never a crash, an accepted text always gives a
// consistent position, a refused one leaves the old position.
TEST(Fen, DamagedTextIsReadSafely) {
  CastlingStateGuard guard;
  const char* seeds[] = {
      Position::START_FEN,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1",
      "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  };
  const std::string alphabet = "KQRBNPkqrbnp12345678/ -wbacdefghHAFx";
  std::mt19937 rng(2024);
  int accepted = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string text = seeds[rng() % 5];
    for (int edits = 1 + rng() % 3; edits > 0; --edits) {
      size_t at = rng() % (text.size() + 1);
      char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0:
          if (at < text.size()) text[at] = c;
          break;
        case 1: text.insert(text.begin() + at, c); break;
        default:
          if (at < text.size()) text.erase(at, 1);
          break;
      }
    }
    Position position("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    Snapshot before(position);
    if (position.setFromFEN(text)) {
      ++accepted;
      ASSERT_EQ(findInconsistency(position), "") << text;
      position.generateAll();
      ASSERT_LE(position.moveCount, MAX_MOVES);
    } else {
      ASSERT_TRUE(Snapshot(position) == before) << text;
    }
  }
  EXPECT_GT(accepted, 3000);
}
