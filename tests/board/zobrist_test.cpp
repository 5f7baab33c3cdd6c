#include "board/zobrist.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace zobrist;

// Spot checks against the published constants (index = 64 * kind + square).
TEST(Zobrist, KeysFollowThePolyglotLayout) {
  EXPECT_EQ(pieceKeys[BPAWN][0], 0x9D39247E33776D41ULL);    // Random64[0]: black pawn a1
  EXPECT_EQ(pieceKeys[WPAWN][0], 0x5355F900C2A82DC7ULL);    // Random64[64]
  EXPECT_EQ(pieceKeys[BKNIGHT][0], 0x56436C9FE1A1AA8DULL);  // Random64[128]
  EXPECT_EQ(pieceKeys[WKING][63], 0xD20D8C88C8FFE65FULL);   // Random64[767]
  EXPECT_EQ(castlingKeys[0], 0u);
  EXPECT_EQ(castlingKeys[1], 0x31D71DCE64B2C310ULL);  // Random64[768]: White king side
  EXPECT_EQ(castlingKeys[8], 0x1EF6E6DBB1961EC9ULL);  // Random64[771]: Black queen side
  EXPECT_EQ(castlingKeys[15], castlingKeys[1] ^ castlingKeys[2] ^ castlingKeys[4] ^ castlingKeys[8]);
  EXPECT_EQ(enPassantKeys[0], 0x70CC73D90BC26E24ULL);  // Random64[772]
  EXPECT_EQ(enPassantKeys[7], 0x67A34DAC4356550BULL);  // Random64[779]
  EXPECT_EQ(SIDE_KEY, 0xF8D626AAAF278509ULL);
}

TEST(Zobrist, StartPositionKeyFromTheTables) {
  // The start position assembled by hand gives the published book key.
  const char* placement = "RNBQKBNRPPPPPPPP................................pppppppprnbqkbnr";
  uint64_t key = SIDE_KEY ^ castlingKeys[15];
  for (int s = 0; s < 64; ++s) {
    const char* p = std::strchr("QqRrBbNnPpKk", placement[s]);
    if (placement[s] != '.' && p) key ^= pieceKeys[p - "QqRrBbNnPpKk"][s];
  }
  EXPECT_EQ(key, 0x463B96181691FC9CULL);
}
