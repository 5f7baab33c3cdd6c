#include "tools/pgn.h"

#include <cctype>

namespace {

bool isResult(std::string_view token) { return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*"; }

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The text with each run of white space as one blank (line breaks included).
std::string collapsed(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!isSpace(c))
      out += c;
    else if (out.empty() || out.back() != ' ')
      out += ' ';
  }
  return out;
}

class PgnReader {
 public:
  explicit PgnReader(std::string_view text) : text_(text) {}

  std::vector<PgnGame> read() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '%' && atLineStart()) {
        skipLine();
      } else if (isSpace(c)) {
        ++pos_;
      } else if (c == '[') {
        if (inMoves_) finishGame();
        readTag();
      } else if (c == '{' || c == ';') {
        annotate(PgnAnnotation::COMMENT, commentText());
      } else if (c == '(') {
        annotate(PgnAnnotation::VARIATION, readVariation());
      } else if (c == ')') {
        ++pos_;  // unbalanced: nothing to close
      } else {
        readToken();
      }
    }
    if (inMoves_ || !current_.tags.empty()) finishGame();
    return std::move(games_);
  }

 private:
  bool atLineStart() const { return pos_ == 0 || text_[pos_ - 1] == '\n'; }

  void skipLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  // A "{...}" or a ";" rest-of-line comment at pos_; its text, as written.
  std::string_view readComment() {
    const size_t start = pos_ + 1;
    const size_t end = text_.find(text_[pos_] == '{' ? '}' : '\n', start);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    return text_.substr(start, (end == std::string_view::npos ? text_.size() : end) - start);
  }

  // The comment at pos_ as it is written back in braces: a ";" comment has no "}".
  std::string commentText() {
    const bool restOfLine = text_[pos_] == ';';
    std::string comment = collapsed(readComment());
    if (restOfLine) {
      for (char& c : comment)
        if (c == '}') c = ')';
      const size_t first = comment.find_first_not_of(' ');
      comment = first == std::string::npos ? "" : comment.substr(first, comment.find_last_not_of(' ') + 1 - first);
    }
    return comment;
  }

  // A variation at pos_, nested ones and comments inside, as one line of text: tokens
  // one blank apart, comments in braces (a ";" comment too, since the line goes on).
  // An unclosed variation ends where the next game's tags begin.
  std::string readVariation() {
    std::string out = "(";
    int depth = 1;
    bool blank = false;
    ++pos_;
    while (pos_ < text_.size() && depth > 0) {
      const char c = text_[pos_];
      if (c == '[' && atLineStart()) break;
      auto put = [&](std::string_view piece) {
        if (blank && out.back() != '(') out += ' ';
        out += piece;
        blank = false;
      };
      if (isSpace(c)) {
        blank = true;
        ++pos_;
      } else if (c == '{' || c == ';') {
        put("{" + commentText() + "}");
        blank = true;
      } else if (c == '(') {
        put("(");
        ++depth;
        ++pos_;
      } else if (c == ')') {
        out += ')';
        --depth;
        ++pos_;
        blank = true;
      } else {
        const size_t start = pos_;
        while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != '{' && text_[pos_] != ';' &&
               text_[pos_] != '(' && text_[pos_] != ')')
          ++pos_;
        put(text_.substr(start, pos_ - start));
      }
    }
    for (; depth > 0; --depth) out += ')';
    return out;
  }

  void annotate(PgnAnnotation::Kind kind, std::string text) {
    std::vector<PgnAnnotation>& to = current_.moves.empty() ? current_.before : current_.moveText.back().after;
    to.push_back({kind, std::move(text)});
  }

  // [Name "value"], the value with \" and \\ escapes.
  void readTag() {
    ++pos_;
    size_t start = pos_;
    while (pos_ < text_.size() && !isSpace(text_[pos_]) && text_[pos_] != ']' && text_[pos_] != '"') ++pos_;
    std::string name(text_.substr(start, pos_ - start));
    while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != ']' && text_[pos_] != '\n') ++pos_;
    std::string value;
    if (pos_ < text_.size() && text_[pos_] == '"') {
      for (++pos_; pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n'; ++pos_) {
        if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
        value += text_[pos_];
      }
    }
    while (pos_ < text_.size() && text_[pos_] != ']' && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == ']') ++pos_;
    if (!name.empty()) current_.tags.emplace_back(std::move(name), std::move(value));
  }

  void readToken() {
    size_t start = pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (isSpace(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' || c == ';') break;
      ++pos_;
    }
    if (pos_ == start) {  // a stray closing brace or bracket
      ++pos_;
      return;
    }
    std::string_view token = text_.substr(start, pos_ - start);
    inMoves_ = true;
    if (isResult(token)) {
      current_.result = std::string(token);
      finishGame();
      return;
    }
    if (token[0] == '$') {  // numeric annotation glyph
      annotate(PgnAnnotation::GLYPH, std::string(token));
      return;
    }
    // Move numbers ("12." and "12..." alone or glued to the move, "12...Nf3").
    size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
    size_t dots = digits;
    while (dots < token.size() && token[dots] == '.') ++dots;
    if (digits > 0 && dots > digits) {
      number_ = std::string(token.substr(0, dots));
      token.remove_prefix(dots);
    }
    while (!token.empty() && token[0] == '.') token.remove_prefix(1);
    if (token.empty()) return;
    // Suffix annotations ("!", "?!") written as tokens of their own.
    if (token.find_first_not_of("!?") == std::string_view::npos) {
      annotate(PgnAnnotation::GLYPH, std::string(token));
      return;
    }
    current_.moves.emplace_back(token);
    current_.moveText.push_back({std::move(number_), {}});
    number_.clear();
  }

  void finishGame() {
    games_.push_back(std::move(current_));
    current_ = PgnGame();
    number_.clear();
    inMoves_ = false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool inMoves_ = false;
  std::string number_;  // a move number read, for the move that follows it
  PgnGame current_;
  std::vector<PgnGame> games_;
};

}  // namespace

std::string PgnGame::tag(std::string_view name) const {
  for (const auto& [key, value] : tags)
    if (key == name) return value;
  return {};
}

std::vector<PgnGame> parsePgn(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
  return PgnReader(text).read();
}

std::string pgnQuoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}
