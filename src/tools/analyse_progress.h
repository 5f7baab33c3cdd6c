// The analyser's progress on standard error: on a terminal a bar redrawn in place, on
// a pipe or a file a plain line every two seconds, and a last line at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ProgressFigures {
  size_t itemsDone = 0, items = 0;          // games or lines, kept ones included
  size_t positionsDone = 0, positions = 0;  // the positions this run searches
  double seconds = 0;                       // since this run's search began
  const char* itemName = "games";
};

// "analyse: 12/40 positions, 3.0 s, about 7.0 s left"; the last line has no time left.
std::string progressLine(const ProgressFigures& f, bool final);
// "analyse [#####...............] 3/20 games, 120/480 positions, 40.0/s, 0:09 left";
// the last one has the time taken instead of the time left.
std::string progressBar(const ProgressFigures& f, bool final);

class AnalyseProgress {
 public:
  enum Style { NONE, LINES, BAR };
  AnalyseProgress(Style style, const ProgressFigures& start);
  void positionDone();
  void itemDone();
  // The last line, once.
  void finish();

 private:
  void show(bool final);
  Style style_;
  ProgressFigures figures_;
  int64_t start_, last_;
  size_t width_ = 0;  // of the bar last drawn, to blank what a shorter one leaves
  bool finished_ = false;
};
