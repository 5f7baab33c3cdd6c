#include "tools/pgn.h"

#include <cctype>

namespace {

bool isResult(std::string_view token) { return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*"; }

class PgnReader {
 public:
  explicit PgnReader(std::string_view text) : text_(text) {}

  std::vector<PgnGame> read() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '%' && atLineStart()) {
        skipLine();
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '[') {
        if (inMoves_) finishGame();
        readTag();
      } else if (c == '{') {
        skipPast('}');
      } else if (c == ';') {
        skipLine();
      } else if (c == '(') {
        skipVariation();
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

  void skipPast(char close) {
    size_t end = text_.find(close, pos_ + 1);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  }

  // A variation may hold comments (with parentheses in them) and variations of its own.
  void skipVariation() {
    int depth = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '{') {
        skipPast('}');
        continue;
      }
      if (c == ';') {
        skipLine();
        continue;
      }
      ++pos_;
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) return;
    }
  }

  // [Name "value"], the value with \" and \\ escapes.
  void readTag() {
    ++pos_;
    size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) && text_[pos_] != ']' &&
           text_[pos_] != '"')
      ++pos_;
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
      if (std::isspace(static_cast<unsigned char>(c)) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' ||
          c == ']' || c == ';')
        break;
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
    if (token[0] == '$') return;  // numeric annotation glyph
    // Move numbers ("12." and "12..." alone or glued to the move, "12...Nf3").
    size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
    size_t dots = digits;
    while (dots < token.size() && token[dots] == '.') ++dots;
    if (digits > 0 && dots > digits) token.remove_prefix(dots);
    while (!token.empty() && token[0] == '.') token.remove_prefix(1);
    // Suffix annotations ("!", "?!") written as tokens of their own.
    if (token.empty() || token.find_first_not_of("!?") == std::string_view::npos) return;
    current_.moves.emplace_back(token);
  }

  void finishGame() {
    games_.push_back(std::move(current_));
    current_ = PgnGame();
    inMoves_ = false;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool inMoves_ = false;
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
