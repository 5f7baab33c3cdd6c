// The static evaluation: material, mobility, threats, king safety, piece terms,
// piece-square tables and pawn structure, blended by game phase. Positions are
// evaluated through the function their material entry names, which is
// evaluateStandard for almost every configuration (special endgames: endgame.h).
#pragma once

#include <string>

#include "board/types.h"

struct Position;

// Every evaluation function reads a position and scores it for the side to move.
using EvaluationFunction = Value (*)(const Position&);

Value evaluateStandard(const Position& pos);

// White's score minus Black's.
Eval evaluateMobility(const Position& pos);
Eval evaluateKingSafety(const Position& pos);
// The given colour's own score.
Eval evaluateThreats(const Position& pos, Color c);
Eval evaluatePieces(const Position& pos, Color c);

// King danger by attack units 0 ... 99, filled by initKingSafetyTable() at start-up.
extern int16_t KingSafetyTable[100];
void initKingSafetyTable();

// The term breakdown of the "eval" command, one line per term.
std::string printEvaluation(const Position& pos);
// Midgame and endgame halves, each right-aligned in six characters: "    12 :    -40".
std::string formatEval(Eval e);
