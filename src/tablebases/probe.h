// Table probes and the small searches around them. A table holds positions without
// en-passant rights and is only right when no capture changes the verdict, so the WDL
// probe searches captures first and the DTZ probe looks one ply ahead where needed.
// `success` is 0 when a table is missing (the value must then be ignored).
#pragma once

#include "tablebases/board.h"

namespace tb {

// The value stored in the WDL file (-2 loss ... 2 win) for the side to move.
int probeWdlTable(const TbBoard& b, int& success);
// The value stored in the DTZ file, in plies; success -1 when the file holds only
// the other side to move.
int probeDtzTable(const TbBoard& b, int wdl, int& success);

// Alpha-beta over captures on top of the WDL table; success 2 when a capture (or a
// promotion) decided the value.
int probeAb(const TbBoard& b, int alpha, int beta, int& success);
// Win/draw/loss, -2 ... 2, with en passant.
int probeWdl(const TbBoard& b, int& success);
// Signed plies to the next zeroing move; beyond +-100 when the 50-move rule spoils
// the result. Positive when the side to move wins.
int probeDtz(const TbBoard& b, int& success);

}  // namespace tb
