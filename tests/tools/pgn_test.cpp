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

  // What stands beside the main line, kept for the writer: numbers as written, comments
  // on one line, glyphs, variations with their comments, the rest-of-line comment.
  using A = PgnAnnotation;
  const auto& moveText = games[0].moveText;
  ASSERT_EQ(moveText.size(), 8u);
  const std::vector<std::string> numbers{"1.", "", "2.", "2...", "3.", "3...", "4.", ""};
  for (size_t i = 0; i < moveText.size(); ++i) EXPECT_EQ(moveText[i].number, numbers[i]) << i;
  ASSERT_EQ(moveText[0].after.size(), 1u);
  EXPECT_EQ(moveText[0].after[0].kind, A::COMMENT);
  EXPECT_EQ(moveText[0].after[0].text, "a comment over two lines (with parentheses)");
  ASSERT_EQ(moveText[2].after.size(), 2u);
  EXPECT_EQ(moveText[2].after[0].text, "$1");
  EXPECT_EQ(moveText[2].after[1].kind, A::VARIATION);
  EXPECT_EQ(moveText[2].after[1].text, "(2. f4 exf4 (2... d5 {centre (!)}) 3. Nf3)");
  ASSERT_EQ(moveText[4].after.size(), 1u);
  EXPECT_EQ(moveText[4].after[0].text, "the Spanish");
  ASSERT_EQ(moveText[7].after.size(), 1u);
  EXPECT_EQ(moveText[7].after[0].kind, A::GLYPH);
  EXPECT_EQ(moveText[7].after[0].text, "!");
}

// A variation left open ends where the next game's tags begin: that game is not lost.
TEST(Pgn, AnOpenVariationEndsAtTheNextGame) {
  std::vector<PgnGame> games = parsePgn("[Event \"a\"]\n1. e4 (1. d4 d5\n[Event \"b\"]\n1. c4 *\n");
  ASSERT_EQ(games.size(), 2u);
  EXPECT_EQ(games[0].moves, std::vector<std::string>{"e4"});
  ASSERT_EQ(games[0].moveText[0].after.size(), 1u);
  EXPECT_EQ(games[0].moveText[0].after[0].text, "(1. d4 d5)");
  EXPECT_EQ(games[1].tag("Event"), "b");
  EXPECT_EQ(games[1].moves, std::vector<std::string>{"c4"});
}
