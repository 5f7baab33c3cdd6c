/*
 * Builds one HTML page from analysed games. reportGameOf pairs the first game of a PGN text with
 * the FENs reached along its analysis line; writeHtmlReport then frames the page and has writeGame
 * put out a section per game. fens[0] is the start position and fens[i + 1] the one after move i,
 * an offset that decides which moves become links. Games and plies are numbered from 1 in ids,
 * links and data attributes. Text from the PGN is escaped only when it is written, so the helpers
 * work on plain text.
 */
#include "tools/html_report.h"

#include <sstream>

namespace {

// The marks people read for the glyphs of a move ("$4" as "??").
std::string glyphSymbol(const std::string& glyph) {
  static const char* const symbols[] = {"", "!", "?", "!!", "??", "!?", "?!"};
  // Only $1 to $6 have symbols here. Another numeric glyph such as $14 gives an empty text, and a
  // mark not written with $ comes back unchanged.
  if (glyph.size() == 2 && glyph[0] == '$' && glyph[1] >= '1' && glyph[1] <= '6') return symbols[glyph[1] - '0'];
  return !glyph.empty() && glyph[0] == '$' ? "" : glyph;
}

// The class that colours a move by its worst mark.
const char* markClass(const std::string& marks) {
  if (marks.find("??") != std::string::npos) return " blunder";
  if (marks.find("?!") != std::string::npos) return " inaccuracy";
  if (marks.find('?') != std::string::npos) return " mistake";
  return "";
}

// The value of the first "[%eval ...]" in the comment, and the comment without it.
std::string takeEval(std::string& comment) {
  // A comment of "[%eval 0.25] good" returns 0.25 and is left as "good". Without a closed tag the
  // result is empty and the comment is not touched, not even trimmed.
  const size_t at = comment.find("[%eval ");
  const size_t end = at == std::string::npos ? at : comment.find(']', at);
  if (end == std::string::npos) return "";
  const std::string eval = comment.substr(at + 7, end - at - 7);
  comment.erase(at, end + 1 - at);
  const size_t first = comment.find_first_not_of(' '), last = comment.find_last_not_of(' ');
  comment = first == std::string::npos ? "" : comment.substr(first, last - first + 1);
  return eval;
}

// A variation as plain text: its parentheses taken off, the evaluation in a comment as
// "(0.25)", other comments kept in braces.
std::string readableVariation(const std::string& variation) {
  // As an example, "(12. Nf3 {[%eval 0.25]} Nc6)" becomes "12. Nf3 (0.25) Nc6".
  std::string text = variation, out;
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '{') {
      out += text[i];
      continue;
    }
    const size_t end = text.find('}', i);
    std::string comment = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    const std::string eval = takeEval(comment);
    if (!eval.empty()) out += "(" + eval + ")";
    if (!comment.empty()) out += (eval.empty() ? "{" : " {") + comment + "}";
    // An unclosed brace has taken the rest of the text as its comment, so nothing is left to copy.
    if (end == std::string::npos) break;
    i = end;
  }
  const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
  return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

// With 7 half-moves before it a move is Black's and gets "4..."; with 8 it is White's and gets
// "5.".
std::string moveNumber(int halfMovesBefore) {
  return std::to_string(halfMovesBefore / 2 + 1) + (halfMovesBefore % 2 ? "..." : ".");
}

void writeSummary(std::ostream& out, const PgnGame& game) {
  // One side's average is enough for the table; the other side's missing tags then give empty
  // cells.
  if (game.tag("WhiteACPL").empty() && game.tag("BlackACPL").empty()) return;
  out << "<table class=\"summary\"><tr><th></th><th>Inaccuracies ?!</th><th>Mistakes ?</th><th>Blunders ?"
         "?</th>"
         "<th>Average centipawn loss</th></tr>\n";
  for (const char* side : {"White", "Black"}) {
    const std::string s = side;
    const std::string name = game.tag(s).empty() ? s : game.tag(s);
    out << "<tr><th>" << htmlEscaped(name) << "</th>";
    // The tag names are put together from side and column, such as WhiteBlunders or BlackACPL.
    for (const char* what : {"Inaccuracies", "Mistakes", "Blunders", "ACPL"})
      out << "<td>" << htmlEscaped(game.tag(s + what)) << "</td>";
    out << "</tr>\n";
  }
  out << "</table>\n";
}

void writeMoves(std::ostream& out, const ReportGame& game, size_t number) {
  const PgnGame& g = game.written;
  out << "<div class=\"moves\">\n";
  for (size_t i = 0; i < g.moves.size(); ++i) {
    const int before = game.graph.firstPly + int(i);
    // A game that starts with Black's move needs a number there too: with firstPly 23 the first
    // move gets "12..." and the next one "13.".
    if (i == 0 || before % 2 == 0) out << "<span class=\"num\">" << moveNumber(before) << "</span> ";
    std::string marks, eval, note, line;
    for (const PgnAnnotation& a : g.moveText[i].after) {
      if (a.kind == PgnAnnotation::GLYPH) marks += glyphSymbol(a.text);
      // The first variation that gives any text becomes the move's line; later ones are not shown.
      if (a.kind == PgnAnnotation::VARIATION && line.empty()) line = readableVariation(a.text);
      if (a.kind == PgnAnnotation::COMMENT) {
        std::string comment = a.text;
        // takeEval runs on each comment, even once a value is known, because it also strips the
        // tag from the text that goes into the note.
        if (const std::string e = takeEval(comment); eval.empty()) eval = e;
        if (!comment.empty()) note += (note.empty() ? "" : " ") + comment;
      }
    }
    const std::string text = g.moves[i] + marks;
    // With 3 FENs, moves 0 and 1 have a position after them and get links; move 2 and later ones
    // are plain text.
    if (i + 1 >= game.fens.size()) {  // not analysed: no position to show
      out << "<span class=\"mv\">" << htmlEscaped(text) << "</span>\n";
      continue;
    }
    // Game and ply, both from 1: the fifth half-move of the second game is 2.5. The ply is also
    // the index of its FEN.
    const std::string select = std::to_string(number) + "." + std::to_string(i + 1);
    out << "<a class=\"mv" << markClass(text) << "\" href=\"#select=" << select << "\" data-ply=\"" << i + 1
        << "\" data-san=\"" << htmlEscaped(moveNumber(before) + " " + text) << "\" data-fen=\""
        << htmlEscaped(game.fens[i + 1]) << "\" data-eval=\"" << htmlEscaped(eval) << "\"";
    if (!line.empty()) out << " data-line=\"" << htmlEscaped(line) << "\"";
    if (!note.empty()) out << " data-note=\"" << htmlEscaped(note) << "\"";
    out << ">" << htmlEscaped(text) << "</a>";
    if (!eval.empty()) out << "<span class=\"ev\">" << htmlEscaped(eval) << "</span>";
    out << "\n";
  }
  out << "<span class=\"result\">" << htmlEscaped(g.result) << "</span>\n</div>\n";
}

void writeGame(std::ostream& out, const ReportGame& game, size_t number) {
  const PgnGame& g = game.written;
  const std::string white = g.tag("White").empty() ? "White" : g.tag("White");
  const std::string black = g.tag("Black").empty() ? "Black" : g.tag("Black");
  out << "<section class=\"game\" id=\"g" << number << "\" data-game=\"" << number << "\" data-start=\""
      << htmlEscaped(game.fens.empty() ? "" : game.fens[0]) << "\">\n";
  out << "<h2>" << htmlEscaped(white) << " &ndash; " << htmlEscaped(black) << " <span class=\"result\">"
      << htmlEscaped(g.result) << "</span></h2>\n";
  std::string meta;
  // PGN writes unknown values as question marks, so those are left out like empty tags.
  for (const char* tag : {"Event", "Site", "Date", "Round", "Opening"})
    if (const std::string v = g.tag(tag); !v.empty() && v != "?" && v != "????.??.??")
      meta += (meta.empty() ? "" : ", ") + v;
  if (!meta.empty()) out << "<p class=\"meta\">" << htmlEscaped(meta) << "</p>\n";
  writeSummary(out, g);
  out << "<div class=\"graph\">\n";
  writeInlineEvalGraph(out, game.graph);
  out << "</div>\n<div class=\"view\"><div class=\"board\" id=\"board" << number
      << "\"></div>\n<div class=\"side\"><div class=\"info\" id=\"info" << number << "\"></div>\n";
  writeMoves(out, game, number);
  out << "</div></div>\n</section>\n";
}

}  // namespace

// Further games in the text are ignored, and a text without a game gives nullopt.
std::optional<ReportGame> reportGameOf(const std::string& text, const AnalysisLine& line, const EvalGraph& graph) {
  std::vector<PgnGame> written = parsePgn(text);
  if (written.empty()) return std::nullopt;
  ReportGame game{.written = std::move(written[0]), .fens = {}, .graph = graph};
  // One round more than there are moves, since ply 0 is the start position. Stopping at the first
  // failure leaves no gap in fens, so an index still equals its ply.
  for (size_t ply = 0; ply <= line.moves.size(); ++ply) {
    engine::Game position;
    if (!setUpGame(position, line, int(ply))) break;  // no position to show
    game.fens.push_back(position.head().fen());
  }
  return game;
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // The cast lets UTF-8 bytes through: where char is signed they are negative and would turn
      // into blanks.
      default: out += (unsigned char)c < 0x20 ? ' ' : c;
    }
  }
  return out;
}

void writeHtmlReport(std::ostream& out, const std::vector<ReportGame>& games, const std::string& annotator) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Analysis by "
      << htmlEscaped(annotator) << "</title>\n<style>\n"
      << HTML_REPORT_STYLE << "</style>\n</head>\n<body>\n<h1>Analysis by " << htmlEscaped(annotator)
      << "</h1>\n<p class=\"help\">Click a move or the graph, or use the arrow keys, to see the position.</p>\n";
  // Numbers start at 1, and writeGame builds the section, board and info ids from them, so each
  // game's ids are its own.
  for (size_t g = 0; g < games.size(); ++g) writeGame(out, games[g], g + 1);
  out << "<script>\n" << HTML_REPORT_SCRIPT << "</script>\n</body>\n</html>\n";
}
