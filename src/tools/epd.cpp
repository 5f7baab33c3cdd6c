/*
 * Turns EPD text into records, one per line, and a record with its analysis back into an answer
 * line. parseEpd sorts the lines into notes, unreadable lines and positions, and keeps the raw
 * text so that a record without analysis can be given back. epdAnswer starts from the record's own
 * fields and foreign operations, appends the analyser's, and leaves the game at the end of the
 * variation it wrote.
 */
#include "tools/epd.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "board/san.h"
#include "engine/session.h"

namespace {

// A semicolon inside quotes does not end an operation: bm Qd1+; id "a;b" gives two operations, bm
// Qd1+ and id "a;b". Empty pieces are dropped, and the last operation needs no semicolon.
std::vector<std::string> splitOperations(std::string_view text) {
  std::vector<std::string> ops;
  std::string op;
  bool quoted = false;
  auto finish = [&] {
    size_t b = op.find_first_not_of(' '), e = op.find_last_not_of(' ');
    if (b != std::string::npos) ops.push_back(op.substr(b, e - b + 1));
    op.clear();
  };
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted)
      finish();
    else
      op += c;
  }
  finish();
  return ops;
}

}  // namespace

std::vector<EpdRecord> parseEpd(std::string_view text) {
  std::vector<EpdRecord> records;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a UTF-8 byte order mark
  std::istringstream in{std::string(text)};
  for (std::string raw; std::getline(in, raw);) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    EpdRecord r;
    r.line = raw;
    std::replace(raw.begin(), raw.end(), '\t', ' ');
    std::istringstream words(raw);
    std::string field[4];
    const size_t first = raw.find_first_not_of(" \f\v");
    if (first == std::string::npos || raw[first] == '#') {
      r.kind = EpdRecord::NOTE;
    } else if (!(words >> field[0] >> field[1] >> field[2] >> field[3])) {
      r.kind = EpdRecord::UNREADABLE;
    } else {
      std::string rest;
      std::getline(words, rest);
      r.fen = field[0] + " " + field[1] + " " + field[2] + " " + field[3];
      std::istringstream counters(rest);
      int halfmoves, fullmoves;
      std::string after;
      // Both counters must be read for either to count. Otherwise rest still holds the whole text,
      // so an operation directly after the fourth field is not lost.
      if (counters >> halfmoves >> fullmoves) {
        std::getline(counters, after);
        r.fen += " " + std::to_string(halfmoves) + " " + std::to_string(fullmoves);
        rest = after;
      }
      r.operations = splitOperations(rest);
    }
    records.push_back(std::move(r));
  }
  return records;
}

// The code must be the whole operation or be followed by a blank: bm e4 matches, bmx does not.
bool isOwnOperation(const std::string& op) {
  for (const char* code : {"acd", "acn", "ce", "dm", "bm", "pv"}) {
    const size_t n = std::strlen(code);
    if (op.compare(0, n, code) == 0 && (op.size() == n || op[n] == ' ')) return true;
  }
  return false;
}

std::string epdAnswerStart(const EpdRecord& record) {
  std::istringstream fen(record.fen);
  std::string out, field;
  for (int i = 0; i < 4 && fen >> field; ++i) {
    if (i) out += ' ';
    out += field;
  }
  for (const std::string& op : record.operations)
    if (!isOwnOperation(op)) out += " " + op + ";";
  return out;
}

std::string epdAnswer(const EpdRecord& record, const PositionAnalysis& r, engine::Game& game) {
  std::string out = epdAnswerStart(record);
  out += " acd " + std::to_string(r.depth) + "; acn " + std::to_string(r.nodes) + ";";
  // Mate scores are tested first. A finished game with another nonzero score becomes dm 0, and a
  // finished draw falls through to ce 0.
  if (isMateScore(r.score))
    out += " dm " + std::to_string(mateNumber(r.score)) + ";";
  else if (r.terminal && r.score != 0)
    out += " dm 0;";
  else
    out += " ce " + std::to_string(r.score) + ";";
  // The moves came from a worker through a pipe: they are written as far as they are legal.
  std::string pv;
  for (Move m : r.pv) {
    if (!game.head().isLegal(m)) break;
    if (!pv.empty()) pv += ' ';
    // SAN depends on the position before the move, so the text is made before the move is played.
    pv += moveToSan(m, game.head());
    game.play(m);
  }
  if (!pv.empty()) out += " bm " + pv.substr(0, pv.find(' ')) + "; pv " + pv + ";";
  return out;
}

std::string epdUnanalysed(const EpdRecord& record) {
  if (record.kind != EpdRecord::UNREADABLE) return record.line;
  return record.line + (record.line.empty() ? "" : " ") + "error \"not a position\";";
}
