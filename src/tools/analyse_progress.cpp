/*
 * Counts finished positions and items and draws them on standard error as a bar or as log lines.
 * Each count goes through show, which drops calls that come too soon after the last drawing; the
 * figures are still counted, so the next drawing catches up.
 */
#include "tools/analyse_progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "util/clock.h"

namespace {

constexpr int BAR_WIDTH = 20;

std::string fixed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// "0:09", "12:30", "1:02:03".
std::string clockText(double seconds) {
  // Rounds to the nearest second before splitting, so 59.6 s becomes "1:00" and not "0:60".
  const long s = std::max(0L, long(seconds + 0.5));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

// Assumes the rest goes at the average pace so far: 12 of 40 positions in 3 s leave 3 * 28 / 12 =
// 7 s. It divides by positionsDone, so callers test that for zero first.
double timeLeft(const ProgressFigures& f) {
  return f.seconds * double(f.positions - f.positionsDone) / double(f.positionsDone);
}

}  // namespace

std::string progressLine(const ProgressFigures& f, bool final) {
  std::string line = "analyse: " + std::to_string(f.positionsDone) + "/" + std::to_string(f.positions) +
                     " positions, " + fixed(f.seconds) + " s";
  if (!final && f.positionsDone > 0) line += ", about " + fixed(timeLeft(f)) + " s left";
  return line;
}

std::string progressBar(const ProgressFigures& f, bool final) {
  // The bar fills with the positions, the share of the work that takes the time.
  const size_t filled = f.positions ? f.positionsDone * BAR_WIDTH / f.positions : BAR_WIDTH;
  // The division rounds down, so 120 of 480 positions give 5 marks and the bar is full only when
  // all are done. With no positions to search it is drawn full.
  std::string line = "analyse [" + std::string(filled, '#') + std::string(BAR_WIDTH - filled, '.') + "] ";
  line += std::to_string(f.itemsDone) + "/" + std::to_string(f.items) + " " + f.itemName + ", ";
  line += std::to_string(f.positionsDone) + "/" + std::to_string(f.positions) + " positions, ";
  line += (f.seconds > 0 ? fixed(double(f.positionsDone) / f.seconds) : std::string("-")) + "/s, ";
  if (final)
    line += clockText(f.seconds) + " taken";
  else
    line += (f.positionsDone > 0 ? clockText(timeLeft(f)) : std::string("-:--")) + " left";
  return line;
}

// Setting last_ to the start time makes the first drawing wait a full interval too.
AnalyseProgress::AnalyseProgress(Style style, const ProgressFigures& start)
    : style_(style), figures_(start), start_(currentTime()), last_(start_) {}

void AnalyseProgress::positionDone() {
  ++figures_.positionsDone;
  show(false);
}

void AnalyseProgress::itemDone() {
  ++figures_.itemsDone;
  show(false);
}

void AnalyseProgress::finish() {
  if (finished_) return;
  finished_ = true;
  show(true);
}

void AnalyseProgress::show(bool final) {
  const int64_t now = currentTime();
  // A bar is cheap to redraw; lines in a log come now and then.
  if (style_ == NONE || (!final && now - last_ < (style_ == BAR ? 200 : 2000))) return;
  last_ = now;
  // The clock counts in milliseconds.
  figures_.seconds = double(now - start_) / 1000;
  if (style_ == LINES) {
    std::cerr << progressLine(figures_, final) << std::endl;
    return;
  }
  const std::string bar = progressBar(figures_, final);
  // The carriage return draws over the old bar; a bar of 70 characters after one of 74 gets 4
  // blanks to wipe the rest.
  std::cerr << '\r' << bar << std::string(width_ > bar.size() ? width_ - bar.size() : 0, ' ') << (final ? "\n" : "")
            << std::flush;
  width_ = bar.size();
}
