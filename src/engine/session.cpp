/*
 * Arms, runs and clears up after the searches of one game. A search goes through prepare(),
 * think() and finishSearch() in that order: prepare() sets the root and the flags that think()
 * runs on. While it runs, stop() and ponderHit() reach it through its flags and its time manager.
 * The transposition table, the pawn cache and historyPlies are shared state outside the session.
 */
#include "engine/session.h"

#include <algorithm>
#include <cmath>

#include "engine/options.h"
#include "eval/draw.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/node.h"
#include "search/search.h"
#include "search/strength.h"
#include "search/transposition_table.h"
#include "tablebases/tablebases.h"

namespace engine {

namespace {

// What the tools read of a search once it has ended. The walk along the variation
// sets the search's ponder move, which the result has taken already: it is put back.
void addSearchFacts(Search& s, SearchResult& result) {
  SearchStatistics& stats = result.statistics;
  stats.elapsed = currentTime() - s.timeManager.start;
  result.depth = s.iterationDepth;
  result.nodes = s.totalNodes();
  const Move ponder = s.ponderMove;
  result.lineLength = s.principalVariation(result.line, MAX_PLY + 1);
  s.ponderMove = ponder;

  stats.qnodes = s.qnodes;
  std::copy(std::begin(s.timeManager.nodesAt), std::end(s.timeManager.nodesAt), stats.nodesAt);
  stats.tableProbes = transpositionTable.probeCount();
  stats.tableHits = transpositionTable.hitCount();
  const Search::Cutoffs cutoffs = s.cutoffs();
  stats.cutoffs = cutoffs.count;
  stats.cutoffIndexSum = cutoffs.indexSum;
  stats.firstMoveCutoffs = cutoffs.firstMove;
}

}  // namespace

Session::Session(SearchReporter& reporter) : search_(std::make_unique<Search>()) { search_->reporter = &reporter; }

void Session::setShowWinDrawLoss(bool on) { search_->reporter->showWinDrawLoss(on); }

// stop() only sets flags and does not wait, so think() must have returned before the session is
// destroyed.
Session::~Session() {
  stop();
  game_.releaseRetired();
}

// Const, yet it writes historyPlies, which is no member: the count fits the root linked last. A
// predicted reply adds a ply, so after 40 plies the head gets 40 and a ponder root 41.
void Session::linkHistory(const Position& root) const {
  historyPlies = game_.plies() + (&root == &game_.head() ? 0 : 1);
}

void Session::prepare(SearchRequest request) {
  Search& s = *search_;
  root_ = request.predicted ? &game_.ponderPosition(request.predicted) : &game_.head();
  linkHistory(*root_);
  const bool options = request.useOptions;
  // A request without a node rate of its own takes the Nodestime option's.
  if (options && request.limits.nodesTime == 0) request.limits.nodesTime = intOption(OptionId::NODES_TIME);
  s.timeManager.initialise(request.limits);
  s.ownBook = options && boolOption(OptionId::OWN_BOOK);
  s.bookFile = options ? bookFile_ : "";
  s.bookDepth = intOption(OptionId::BOOK_DEPTH);
  s.bestBookMove = boolOption(OptionId::BEST_BOOK_MOVE);
  s.pondering.exchange(request.ponder);
  s.holdResult.exchange(request.holdResult);
  // Overwrites what an earlier stop() left here, which would otherwise carry over into this
  // search; a stop that came before this point survives only as stopAtOnce.
  s.stop.exchange(request.stopAtOnce);
  s.searchMoves = std::move(request.searchMoves);
  s.multiPV = options ? intOption(OptionId::MULTI_PV) : 1;
  s.strength = options && boolOption(OptionId::LIMIT_STRENGTH) ? strength::levelFor(intOption(OptionId::ELO))
                                                               : strength::Level{};
}

namespace {

// The reply the search expects if it is legal after `best`, else the first legal reply.
Move ponderReply(const Position& root, Move best, Move expected) {
  if (!best) return MOVE_NONE;
  Position after(&root);
  after.makeMove(best);
  if (expected && after.isLegal(expected)) return expected;
  Move legal[MAX_MOVES];
  return after.legalMoves(legal) > 0 ? legal[0] : MOVE_NONE;
}

}  // namespace

SearchResult Session::think() {
  Search& s = *search_;
  const ValuedMove answer = s.think(*root_);
  SearchResult result{.best = moveOf(answer), .score = Value(scoreOf(answer))};
  result.ponder = ponderReply(*root_, result.best, s.ponderMove);
  std::copy(std::begin(s.rootPV), std::end(s.rootPV), result.pv);
  addSearchFacts(s, result);
  return result;
}

void Session::stop() {
  // With the flag cleared, a ponder hit that comes after the stop does nothing.
  search_->pondering.exchange(false);
  search_->holdResult.exchange(false);
  search_->stop.exchange(true);
}

bool Session::stopping() const { return search_->stop.load(); }

// A hit counts only for a ponder search: one that comes late, after the GUI has sent a
// new "go", would install the kept deadlines of a search long gone.
void Session::ponderHit() {
  if (!search_->pondering.exchange(false)) return;
  search_->timeManager.ponderHit(currentTime());
}

// Works the new budget out in a separate TimeManager and copies four fields, so initialise() does
// not reset the rest of the running one, such as its start time. The exchange tests and clears the
// flag in one step, so of two hits only one gets through.
void Session::ponderHit(const SearchLimits& limits, int64_t now) {
  if (!search_->pondering.exchange(false)) return;
  TimeManager& tm = search_->timeManager;
  TimeManager fresh;
  fresh.initialise(limits);
  tm.savedHard = fresh.savedHard;
  tm.savedSoft = fresh.savedSoft;
  tm.overhead = fresh.overhead;
  tm.moveCap = fresh.moveCap;
  tm.ponderHit(now);
  if (limits.mode == TIME_DEPTH) tm.hardDeadline = now;  // the clock has run out: move now
}

// A cap can only bring the deadline forward: with 5000 set, 4000 replaces it and 6000 changes
// nothing.
void Session::limitDeadline(int64_t latest) {
  TimeManager& tm = search_->timeManager;
  if (latest < tm.hardDeadline) tm.hardDeadline = latest;
}

int64_t Session::searchStart() const { return search_->timeManager.start; }

int Session::moveOverhead() const { return search_->timeManager.overhead; }

void Session::finishSearch() {
  search_->perSearchReset();
  game_.releaseRetired();
}

void Session::newGame() {
  search_->newGameReset();
  reloadBookFile();
}

// prepare() asks OWN_BOOK anew for each search but takes the file name kept here, so a changed
// BOOK_FILE reaches the searches only after this has run.
void Session::reloadBookFile() { bookFile_ = boolOption(OptionId::OWN_BOOK) ? stringOption(OptionId::BOOK_FILE) : ""; }

void Session::clearHash() {
  transpositionTable.clear();
  clearPawnCache();
  search_->perSearchReset();
}

// Collects the positions from the head backwards, then scores them oldest first. Those in check,
// and those whose quiescence score and static evaluation differ by more than 100, are left out as
// not quiet. `result` is seen from White's side; with no position counted the error is 0.
double Session::quiescenceError(double result, int& count) {
  Search& s = *search_;
  linkHistory(game_.head());
  std::vector<const Position*> positions;
  s.historyBlock->evalCache.clear();  // the contempt may have changed since the last search
  for (const Position* p = &game_.head(); p; p = p->previous) positions.push_back(p);

  double sum = 0;
  count = 0;
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    PositionBuffer buffer;
    buffer.assign(**it);
    Position& pos = buffer.get();
    pos.pliesFromRoot = 0;
    if (pos.inCheck()) continue;
    Value q = qsearch<Variant::SINGLE>(s, -VALUE_MATE, VALUE_MATE, pos, 0, *s.historyBlock);
    PositionBuffer fresh;
    fresh.assign(**it);
    Value e = fresh.get().evaluate();
    if (std::abs(q - e) > 100) continue;
    double score = pos.sideToMove == WHITE ? q : -q;
    // A score of 0 gives a chance of 0.5 and 100 gives about 0.66; with a `result` of 1 the latter
    // adds about 0.12 to the sum.
    double chance = 1.0 / (1.0 + std::pow(10.0, -0.002825 * score));
    sum += (result - chance) * (result - chance);
    ++count;
  }
  s.perSearchReset();
  return count ? sum / count : 0.0;
}

bool Session::dumpTable(const std::string& fileName) const {
  return transpositionTable.dump(fileName, game_.head().fen());
}

bool Session::printTablebaseInfo() const {
  const Position& head = game_.head();
  if (!(head.material->flags & MAT_TB_PROBE)) return false;
  linkHistory(head);
  tb::printTablebaseInfo(head);
  return true;
}

}  // namespace engine
