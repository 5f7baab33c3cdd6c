#include "tools/analyse_progress.h"

#include <gtest/gtest.h>

// The plain line (a pipe or a file) as it always was, and the terminal's bar: before
// the first position, part-way, and the last one with the time taken.
TEST(AnalyseProgress, LinesAndBars) {
  struct Case {
    ProgressFigures figures;
    bool final;
    std::string line, bar;
  };
  const std::vector<Case> cases{
      {{.itemsDone = 0, .items = 20, .positionsDone = 0, .positions = 480, .seconds = 0, .itemName = "games"},
       false,
       "analyse: 0/480 positions, 0.0 s",
       "analyse [....................] 0/20 games, 0/480 positions, -/s, -:-- left"},
      {{.itemsDone = 3, .items = 20, .positionsDone = 120, .positions = 480, .seconds = 3, .itemName = "games"},
       false,
       "analyse: 120/480 positions, 3.0 s, about 9.0 s left",
       "analyse [#####...............] 3/20 games, 120/480 positions, 40.0/s, 0:09 left"},
      {{.itemsDone = 7, .items = 8, .positionsDone = 5, .positions = 6, .seconds = 750, .itemName = "lines"},
       false,
       "analyse: 5/6 positions, 750.0 s, about 150.0 s left",
       "analyse [################....] 7/8 lines, 5/6 positions, 0.0/s, 2:30 left"},
      {{.itemsDone = 20, .items = 20, .positionsDone = 480, .positions = 480, .seconds = 3725, .itemName = "games"},
       true,
       "analyse: 480/480 positions, 3725.0 s",
       "analyse [####################] 20/20 games, 480/480 positions, 0.1/s, 1:02:05 taken"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progressLine(c.figures, c.final), c.line);
    EXPECT_EQ(progressBar(c.figures, c.final), c.bar);
  }
}
