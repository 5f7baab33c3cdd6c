/*
 * Turns what a search reports into text for the front ends. Events become one diagnostic line
 * through eventText(), and a static evaluation becomes an "info score" line that can end in
 * win/draw/loss numbers. The switch for those numbers is atomic, since another thread may flip it
 * during a search.
 */
#include "engine/messages.h"

#include <iostream>

#include "board/notation.h"
#include "util/output.h"

namespace engine {

std::string eventText(SearchEvent event, Move first, Move second) {
  switch (event) {
    case SearchEvent::NO_LEGAL_MOVE: return "No valid move!";
    case SearchEvent::ONLY_ONE_MOVE: return "Only one valid move!";
    case SearchEvent::BOOK_MOVE: return "Book move";
    case SearchEvent::TABLEBASE_MOVE: return "Tablebase move " + moveToText(first);
    case SearchEvent::WAITING_FOR_OPPONENT: return "Waiting for opponent..";
    case SearchEvent::PV_DIFFERS: return "PV Move: " + moveToText(first) + " Bestmove: " + moveToText(second);
    case SearchEvent::ITERATION_CANCELLED: return "Iteration cancelled!";
  }
  // Reached only by a value outside the cases above.
  return "";
}

void MessageReporter::event(SearchEvent event, Move first, Move second) {
  // A cancelled iteration is news only to a GUI that shows the lines.
  if (event != SearchEvent::ITERATION_CANCELLED) printInfo(eventText(event, first, second));
}

void MessageReporter::staticEvaluation(Value score, int material) {
  // Scores beyond 31000 either way print as mate: 35 gives "cp 35", while 31990 goes through
  // mateNumber().
  std::cout << OutputSync::Lock << "info score " << (isMateScore(score) ? "mate " : "cp ")
            << (isMateScore(score) ? mateNumber(score) : int(score)) << wdlText(winDrawLoss(score, material))
            << std::endl
            << OutputSync::Unlock;
}

std::string MessageReporter::wdlText(const WinDrawLoss& c) const {
  if (!showWdl_) return "";
  return " wdl " + std::to_string(c.win) + " " + std::to_string(c.draw) + " " + std::to_string(c.loss);
}

}  // namespace engine
