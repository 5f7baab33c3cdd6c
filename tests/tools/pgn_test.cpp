#include "tools/pgn.h"

#include <gtest/gtest.h>

// The usual PGN in one text: an escape line, tags with escaped quotes, comments across
// lines and with parentheses, nested variations with comments, glyphs, move numbers
// glued to moves or standing alone, "12..." after a comment, a rest-of-line comment,
// and a last game that the file ends before its result.
TEST(Pgn, ReadsTagsAndTheMainLine) {
  const char* text =
      "\xEF\xBB\xBF% produced by hand, with a byte order mark\n"
      "[Event \"A \\\"quoted\\\" event\"]\n"
      "[White \"W\\\\X\"]\n"
      "[Result \"1-0\"]\n"
      "\n"
      "1.e4 {a comment\n"
      "over two lines (with parentheses)} e5 2. Nf3 $1 (2. f4 exf4 (2... d5 {centre (!)}) 3. Nf3) 2... Nc6!?\n"
      "3. Bb5 ; the Spanish\n"
      "3...a6 4.Bxc6 dxc6 ! 1-0\n"
      "\n"
      "[Event \"second\"]\n"
      "1. d4 d5 1/2-1/2\n"
      "[Event \"third\"]\n"
      "1. c4\n";
  std::vector<PgnGame> games = parsePgn(text);
  ASSERT_EQ(games.size(), 3u);
  EXPECT_EQ(games[0].tag("Event"), "A \"quoted\" event");
  EXPECT_EQ(games[0].tag("White"), "W\\X");
  EXPECT_EQ(games[0].tag("Round"), "");
  EXPECT_EQ(games[0].moves, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6!?", "Bb5", "a6", "Bxc6", "dxc6"}));
  EXPECT_EQ(games[0].result, "1-0");
  EXPECT_EQ(games[1].moves, (std::vector<std::string>{"d4", "d5"}));
  EXPECT_EQ(games[1].result, "1/2-1/2");
  EXPECT_EQ(games[2].moves, std::vector<std::string>{"c4"});
  EXPECT_EQ(games[2].result, "*");
  EXPECT_EQ(pgnQuoted("A \"q\" \\"), "\"A \\\"q\\\" \\\\\"");
}
