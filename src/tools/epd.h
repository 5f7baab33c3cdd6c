// Reading EPD files line by line: four FEN fields (or a whole FEN) and operations
// such as "bm Qd1+; id \"BK.01\";". Every line of the file gives one record, so that
// an answer can be written for each line in its place, and the answer lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/game.h"
#include "tools/analysis_result.h"

struct EpdRecord {
  enum Kind { POSITION, NOTE, UNREADABLE };  // NOTE: a blank line or a "#" comment
  Kind kind = POSITION;
  std::string line;                     // as written, without its line break
  std::string fen;                      // POSITION: the FEN fields, counters when written
  std::vector<std::string> operations;  // POSITION: as written, without the ";"
};

// One record per line; the FEN fields are not checked here.
std::vector<EpdRecord> parseEpd(std::string_view text);

// Whether the operation is one the analyser writes itself (acd acn ce dm bm pv).
bool isOwnOperation(const std::string& op);

// The answer for an analysed position: its FEN fields, the operations other than the
// analyser's own, then depth, nodes, the score (ce centipawns, dm moves to mate,
// negative when mated), the best move and the variation in SAN. The variation's
// moves are played into `game`, which holds the position searched.
std::string epdAnswer(const EpdRecord& record, const PositionAnalysis& analysis, engine::Game& game);
// What the answer holds before the analyser's own operations: the FEN fields and the
// record's other operations.
std::string epdAnswerStart(const EpdRecord& record);
// The answer for a record not analysed: a note as written, a line that is no position
// with an error operation.
std::string epdUnanalysed(const EpdRecord& record);
