#include "frontend/reporters.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

#include "board/notation.h"
#include "util/clock.h"
#include "util/output.h"

namespace {

// The variation as move texts, after the predicted move of a ponder search.
template <typename Text>
std::string lineText(const IterationReport& r, Move before, Text text) {
  std::string out;
  if (before) out = text(before) + " ";
  for (int i = 0; i < r.pvLength; ++i) {
    if (i > 0) out += ' ';
    out += text(r.pv[i]);
  }
  return out;
}

}  // namespace

namespace uci {

void UCIReporter::iteration(const IterationReport& r) {
  // A UCI ponder search runs on the GUI's position, which already holds the predicted
  // move: its line starts from there, unlike XBoard's, whose engine made that move itself.
  const std::string pv = lineText(r, MOVE_NONE, [](Move m) { return moveToText(m); });
  // A search stopped by the GUI before its first line has nothing to report; a root
  // without moves reports its score without a line.
  if (pv.empty() && r.bound != InfoBound::NO_MOVE) return;
  std::ostringstream out;
  out << "info depth " << r.depth << " seldepth " << r.selDepth << " multipv " << r.line + 1;
  if (std::abs(r.score) <= VALUE_MATE_THRESHOLD)
    out << " score cp " << r.score;
  else
    out << " score mate " << mateNumber(r.score);
  if (r.bound == InfoBound::UPPER)
    out << " upperbound";
  else if (r.bound == InfoBound::LOWER)
    out << " lowerbound";
  // A root without moves has its result already, whatever its score says.
  const WinDrawLoss over = r.mated ? WinDrawLoss{0, 0, 1000} : WinDrawLoss{0, 1000, 0};
  out << wdlText(r.bound == InfoBound::NO_MOVE ? over : winDrawLoss(r.score, r.material));
  out << " nodes " << r.nodes << " nps " << r.nodes * 1000 / uint64_t(r.elapsed) << " hashfull " << r.hashfull
      << " tbhits " << r.tbHits << " time " << r.elapsed;
  if (!pv.empty()) out << " pv " << pv;
  std::cout << OutputSync::Lock << out.str() << std::endl << OutputSync::Unlock;
}

// The move being searched, after three seconds from depth 6.
void UCIReporter::rootMove(const RootMoveReport& r) {
  if (r.depth > 5 && currentTime() - r.start > 3000)
    std::cout << OutputSync::Lock << "info depth " << r.depth << " currmove " << moveToText(r.move)
              << " currmovenumber " << r.index + 1 << std::endl
              << OutputSync::Unlock;
}

void UCIReporter::event(SearchEvent event, Move first, Move second) {
  if (event == SearchEvent::ITERATION_CANCELLED)
    printInfo(engine::eventText(event, first, second));
  else
    MessageReporter::event(event, first, second);
}

}  // namespace uci

namespace cecp {

void XBoardReporter::iteration(const IterationReport& r) {
  // Mates as 100000 + moves to mate, mated as -100000 - moves.
  const int s = r.score;
  const int score = s > VALUE_MATE_THRESHOLD    ? 100000 + mateNumber(s)
                    : s < -VALUE_MATE_THRESHOLD ? -100000 + mateNumber(s)
                                                : s;
  const std::string pv = lineText(r, predicted_, [](Move m) { return moveToXBoardText(m); });
  const char* mark = r.bound == InfoBound::UPPER ? "?" : r.bound == InfoBound::LOWER ? "!" : " ";
  std::cout << OutputSync::Lock << r.depth << ' ' << score << ' ' << r.elapsed / 10 << ' ' << r.nodes << ' ' << pv
            << mark << std::endl
            << OutputSync::Unlock;
}

void XBoardReporter::rootMove(const RootMoveReport& r) {
  if (!post_ || !r.infinite) return;
  std::ostringstream status;
  status << "stat01: " << (currentTime() - r.start) / 10 << ' ' << r.nodes << ' ' << r.depth << ' ' << r.count - r.index
         << ' ' << r.count << ' ' << moveToXBoardText(r.move);
  std::lock_guard<std::mutex> guard(statusLock_);
  statusLine_ = status.str();
}

void XBoardReporter::event(SearchEvent event, Move first, Move second) {
  if (event != SearchEvent::ITERATION_CANCELLED)
    MessageReporter::event(event, first, second);
  else if (post_)
    printInfo(engine::eventText(event, first, second));
}

std::string XBoardReporter::statusLine() const {
  std::lock_guard<std::mutex> guard(statusLock_);
  return statusLine_;
}

void XBoardReporter::clearStatusLine() {
  std::lock_guard<std::mutex> guard(statusLock_);
  statusLine_.clear();
}

}  // namespace cecp
