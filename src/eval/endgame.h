// Special endgame evaluation functions, named by the material table instead of
// evaluateStandard where the general evaluation judges badly. Each scores the
// position for the side to move. Functions with a colour parameter are written for
// `Strong` as the side with the named pieces (the queen side, the pawn side, ...);
// the other colour's version is the exact colour mirror.
#pragma once

#include "board/types.h"

struct Position;

// Known draws: insufficient material, equal minor or major pieces and the like.
Value evaluateDraw(const Position& pos);
// Kings and pawns only (both colours in one function).
Value evaluatePawnEnding(const Position& pos);
// King and queen against king and queen with one pawn (both colours alike).
Value evaluateKQPKQ(const Position& pos);

template <Color Strong>
Value evaluateKXK(const Position& pos);  // against a bare king
template <Color Strong>
Value evaluateKBNK(const Position& pos);
template <Color Strong>
Value evaluateKPK(const Position& pos);  // Strong has the pawn
template <Color Strong>
Value evaluateKBPK(const Position& pos);
template <Color Strong>
Value evaluateKBPX(const Position& pos);  // bishop and pawn against anything
template <Color Strong>
Value evaluateKQKP(const Position& pos);
template <Color Strong>
Value evaluateKRKP(const Position& pos);
template <Color Strong>
Value evaluateKNKP(const Position& pos);
template <Color Strong>
Value evaluateKBKP(const Position& pos);
template <Color Strong>
Value evaluateKNKPs(const Position& pos);  // against two or more pawns
template <Color Strong>
Value evaluateKBKPs(const Position& pos);
template <Color Strong>
Value evaluateKQKRP(const Position& pos);  // Strong has the queen

// Weak king near an edge, kings close together, and the bishop-and-knight corners
// (dark corners a1/h8 high).
extern const int PushToEdge[64];
extern const int PushClose[8];
extern const int PushToCorner[64];
