#include "tools/annotated_pgn.h"

#include <algorithm>
#include <sstream>

namespace {

// The movetext, broken into lines of at most 79 characters between words.
class Wrapper {
 public:
  // Breaks between words, never inside a comment: a reader keeps a comment's line
  // breaks, and a clock or an evaluation must stay in one piece.
  void phrase(const std::string& text) {
    std::string w;
    int depth = 0;
    for (char c : text) {
      depth += (c == '{') - (c == '}');
      if (c == ' ' && depth <= 0) {
        if (!w.empty()) word(w);
        w.clear();
      } else {
        w += c;
      }
    }
    if (!w.empty()) word(w);
  }
  void word(const std::string& w) {
    if (!row_.empty() && row_.size() + 1 + w.size() > 79) {
      text_ += row_ + '\n';
      row_.clear();
    }
    if (!row_.empty()) row_ += ' ';
    row_ += w;
  }
  std::string text() const { return text_ + row_; }

 private:
  std::string text_, row_;
};

void write(Wrapper& out, const PgnAnnotation& a) {
  out.phrase(a.kind == PgnAnnotation::COMMENT ? "{" + a.text + "}" : a.text);
}

// The move's annotations with the evaluation in its comment: the first comment that
// follows the move or its glyphs, else a comment of its own after the glyphs. Other
// comments lose an old evaluation (and go when nothing else was in them).
std::vector<PgnAnnotation> evaluated(std::vector<PgnAnnotation> after, const std::string& eval) {
  std::vector<PgnAnnotation> out;
  bool placed = false, beforeVariation = true;
  for (PgnAnnotation& a : after) {
    if (a.kind == PgnAnnotation::VARIATION) {
      if (!placed) out.push_back({PgnAnnotation::COMMENT, withEval("", eval)});
      placed = true;
      beforeVariation = false;
    }
    if (a.kind == PgnAnnotation::COMMENT) {
      std::string text = withoutEval(a.text);
      if (!placed && beforeVariation) {
        text = withEval(text, eval);
        placed = true;
      } else if (text.find_first_not_of(' ') == std::string::npos && a.text.find_first_not_of(' ') != std::string::npos)
        continue;  // held only an old evaluation
      a.text = text;
    }
    out.push_back(std::move(a));
  }
  if (!placed) out.push_back({PgnAnnotation::COMMENT, withEval("", eval)});
  return out;
}

// "!", "?!" and the like written at the end of a move.
std::string suffixOf(const std::string& move) {
  const size_t end = move.find_last_not_of("!?");
  return end == std::string::npos ? "" : move.substr(end + 1);
}

// Whether the move is marked already, by a suffix or a glyph from "$1" (good) to "$6"
// (dubious), in either of their forms.
bool assessed(const std::string& move, const std::vector<PgnAnnotation>& after) {
  if (!suffixOf(move).empty()) return true;
  return std::any_of(after.begin(), after.end(), [](const PgnAnnotation& a) {
    if (a.kind != PgnAnnotation::GLYPH) return false;
    const std::string& t = a.text;
    return (t.size() == 2 && t[0] == '$' && t[1] >= '1' && t[1] <= '6') ||
           (!t.empty() && t.find_first_not_of("!?") == std::string::npos);
  });
}

// "(3... d6 {[%eval 0.25]} 4. d4 exd4)": the line from ply `ply`, the evaluation in the
// comment of its first move; a black move is numbered first and after that comment.
template <typename Number>
std::string variation(const BetterLine& line, size_t ply, const Number& number) {
  std::string text = "(";
  for (size_t k = 0; k < line.san.size(); ++k) {
    const std::string n = number(ply + k);
    if (k > 0) text += ' ';
    if (k <= 1 || n.find("...") == std::string::npos) text += n + ' ';
    text += line.san[k];
    if (k == 0) text += " {" + withEval("", line.eval) + "}";
  }
  return text + ")";
}

bool isSummaryTag(const AnnotatedGame& annotated, const std::string& name) {
  return std::any_of(annotated.summary.begin(), annotated.summary.end(),
                     [&](const auto& tag) { return tag.first == name; });
}

}  // namespace

std::string withoutEval(std::string comment) {
  for (size_t at; (at = comment.find("[%eval")) != std::string::npos;) {
    size_t end = comment.find(']', at);
    if (end == std::string::npos) break;
    ++end;
    // The blank on one side goes with it.
    if (end < comment.size() && comment[end] == ' ')
      ++end;
    else if (at > 0 && comment[at - 1] == ' ')
      --at;
    comment.erase(at, end - at);
  }
  return comment;
}

std::string withEval(const std::string& comment, const std::string& eval) {
  const size_t first = comment.find_first_not_of(' ');
  const bool lead = !comment.empty() && comment.front() == ' ';
  const bool trail = !comment.empty() && comment.back() == ' ';
  const std::string body =
      first == std::string::npos ? "" : comment.substr(first, comment.find_last_not_of(' ') + 1 - first);
  return std::string(lead ? " " : "") + "[%eval " + eval + "]" + (body.empty() ? "" : " " + body) + (trail ? " " : "");
}

void writeAnnotatedGame(std::ostream& out, const PgnGame& game, const AnnotatedGame& annotated) {
  bool annotator = false;
  for (const auto& [name, value] : game.tags) {
    if (isSummaryTag(annotated, name)) continue;
    const bool ours = name == "Annotator";
    annotator |= ours;
    out << '[' << name << ' ' << pgnQuoted(ours ? annotated.annotator : value) << "]\n";
  }
  if (!annotator) out << "[Annotator " << pgnQuoted(annotated.annotator) << "]\n";
  for (const auto& [name, value] : annotated.summary) out << '[' << name << ' ' << pgnQuoted(value) << "]\n";
  out << '\n';

  // The move numbers count on from the start position's.
  std::istringstream fen(annotated.startFen);
  std::string skip;
  int fullMove = 1;
  fen >> skip >> skip;
  const bool blackFirst = skip == "b";
  fen >> skip >> skip >> skip >> fullMove;
  fullMove = std::max(fullMove, 1);
  auto number = [&](size_t ply) {
    const bool white = (ply % 2 == 0) != blackFirst;
    // A black move follows a comment (or starts the game): it has its number too.
    return std::to_string(fullMove + int((ply + (blackFirst ? 1 : 0)) / 2)) + (white ? "." : "...");
  };

  Wrapper text;
  for (const PgnAnnotation& a : game.before) write(text, a);
  const size_t analysed = annotated.san.size();
  for (size_t i = 0; i < analysed; ++i) {
    text.word(number(i));
    text.word(annotated.san[i] + suffixOf(game.moves[i]));
    std::vector<PgnAnnotation> after = game.moveText[i].after;
    const bool marked = i < annotated.glyphs.size() && !annotated.glyphs[i].empty() && !assessed(game.moves[i], after);
    if (marked) after.insert(after.begin(), {PgnAnnotation::GLYPH, annotated.glyphs[i]});
    for (const PgnAnnotation& a : evaluated(std::move(after), annotated.evals[i])) write(text, a);
    if (marked && i < annotated.betterLines.size() && !annotated.betterLines[i].san.empty())
      text.phrase(variation(annotated.betterLines[i], i, number));
  }
  if (!annotated.stopComment.empty()) text.phrase("{" + annotated.stopComment + "}");
  for (size_t i = analysed; i < game.moves.size(); ++i) {
    const std::string& written = game.moveText[i].number;
    if (!written.empty())
      text.word(written);
    else if (i == analysed)
      text.word(number(i));
    text.word(game.moves[i]);
    for (const PgnAnnotation& a : game.moveText[i].after) write(text, a);
  }
  text.word(game.result);
  out << text.text() << "\n\n";
}
