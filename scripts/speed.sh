#!/usr/bin/env bash
# Compares the speed of two engine builds on this machine. Timings on a shared machine
# drift, so the two binaries run alternately, several rounds, and the medians count.
#
#   scripts/speed.sh OLD NEW [ROUNDS] [DEPTH]   one-thread benchmark: nodes/s of each and NEW/OLD
#   scripts/speed.sh --perft BIN [ROUNDS] [DEPTH]
#                                               perft from the start position: leaves/s of BIN
#                                               and, when installed, of stockfish's "go perft"
#
# A benchmark round runs the builds in the order old, new, new, old. The benchmark mode
# also checks that both builds search the same number of nodes in every position: a
# speed-up must not change the search.
set -euo pipefail

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
calc() { awk "BEGIN { printf \"%.6f\\n\", $1 }"; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Runs the benchmark once; prints its nodes/s (wall clock, as the engine reports it)
# and nodes per second of processor time, and leaves the per-position node counts in
# $2. On a loaded machine the wall clock also counts the time the process waited for
# a processor; the processor-time rate does not, and varies much less.
bench_once() {
  local binary=$1 rows=$2 depth=$3 cpu
  local TIMEFORMAT='%U %S'
  cpu=$({ time printf 'setvalue Threads 1\nbench %s\nquit\n' "$depth" | "$binary" >"$tmp/out" 2>"$tmp/err"; } 2>&1)
  awk '$1 ~ /^[0-9]+$/ && NF > 3 { print $1, $3 }' "$tmp/out" >"$rows"
  local nodes wall
  nodes=$(awk -F: '/^Nodes searched/ { gsub(/ /, "", $2); print $2 }' "$tmp/err")
  wall=$(awk -F: '/^Nodes\/second/ { gsub(/ /, "", $2); print $2 }' "$tmp/err")
  echo "$wall $(calc "$nodes / ($(echo "$cpu" | awk '{ print $1 + $2 }'))")"
}

compare_bench() {
  local old=$1 new=$2 rounds=${3:-5} depth=${4:-12}
  : >"$tmp/old.nps"
  : >"$tmp/new.nps"
  for ((r = 1; r <= rounds; ++r)); do
    # Each round runs old, new, new, old and takes each build's mean: a run's place in
    # the sequence matters here (the first run of a pair is often the faster), and this
    # order gives both builds the same places.
    : >"$tmp/round.old"
    : >"$tmp/round.new"
    for which in old new new old; do
      local binary=$old
      [ "$which" = new ] && binary=$new
      bench_once "$binary" "$tmp/$which.rows" "$depth" >>"$tmp/round.$which"
    done
    for which in old new; do
      awk '{ w += $1; c += $2 } END { printf "%.0f %.0f\n", w / NR, c / NR }' "$tmp/round.$which" >>"$tmp/$which.nps"
    done
    read -r ow oc <<<"$(tail -1 "$tmp/old.nps")"
    read -r nw nc <<<"$(tail -1 "$tmp/new.nps")"
    printf 'round %d  old %s  new %s nodes/s  (per processor second: old %.0f  new %.0f)\n' "$r" "$ow" "$nw" "$oc" "$nc"
    if ! cmp -s "$tmp/old.rows" "$tmp/new.rows"; then
      echo "node counts differ (position, old nodes, new nodes):"
      join "$tmp/old.rows" "$tmp/new.rows" | awk '$2 != $3' | head -20
      exit 1
    fi
  done
  local total
  total=$(awk '{ s += $2 } END { print s }' "$tmp/new.rows")
  local mo mn co cn
  mo=$(awk '{ print $1 }' "$tmp/old.nps" | median)
  mn=$(awk '{ print $1 }' "$tmp/new.nps" | median)
  co=$(awk '{ print $2 }' "$tmp/old.nps" | median)
  cn=$(awk '{ print $2 }' "$tmp/new.nps" | median)
  local bo bn
  bo=$(awk '$2 > b { b = $2 } END { print b }' "$tmp/old.nps")
  bn=$(awk '$2 > b { b = $2 } END { print b }' "$tmp/new.nps")
  echo "depth $depth, $rounds rounds, $total nodes in both builds, the same in every position"
  printf 'median nodes/s                   old %.0f  new %.0f  ratio new/old %.3f\n' "$mo" "$mn" "$(calc "$mn / $mo")"
  printf 'median nodes per processor second  old %.0f  new %.0f  ratio new/old %.3f\n' "$co" "$cn" "$(calc "$cn / $co")"
  # Each round's two runs saw much the same machine: the median of the rounds' ratios.
  local paired
  paired=$(paste "$tmp/old.nps" "$tmp/new.nps" | awk '{ print $4 / $2 }' | median)
  printf 'median of the rounds ratios (processor time)          new/old %.3f\n' "$paired"
  # Other load only ever slows a run down: the best round is the least disturbed one.
  printf 'best nodes per processor second    old %.0f  new %.0f  ratio new/old %.3f\n' "$bo" "$bn" "$(calc "$bn / $bo")"
}

# Wall seconds of one process running one perft ("engine" or "stockfish" syntax).
perft_run() {
  local kind=$1 binary=$2 depth=$3 start end
  start=$(date +%s.%N)
  if [ "$kind" = stockfish ]; then
    printf 'position startpos\ngo perft %s\nquit\n' "$depth" | "$binary" >"$tmp/perft.out"
    grep -q "^Nodes searched" "$tmp/perft.out"
  else
    printf 'perft %s\nquit\n' "$depth" | "$binary" >"$tmp/perft.out"
    grep -q "^Perft:" "$tmp/perft.out"
  fi
  end=$(date +%s.%N)
  calc "$end - $start"
}

# Seconds of the perft itself: a run at depth 1 gives the start-up cost to take off
# (the reference loads its network at start-up).
perft_once() {
  local full startup
  full=$(perft_run "$1" "$2" "$3")
  startup=$(perft_run "$1" "$2" 1)
  calc "$full - $startup"
}

compare_perft() {
  local binary=$1 rounds=${2:-5} depth=${3:-6} reference=""
  for candidate in stockfish /usr/games/stockfish; do
    if command -v "$candidate" >/dev/null 2>&1; then reference=$(command -v "$candidate"); break; fi
  done
  : >"$tmp/engine.s"
  : >"$tmp/reference.s"
  for ((r = 1; r <= rounds; ++r)); do
    perft_once engine "$binary" "$depth" >>"$tmp/engine.s"
    [ -n "$reference" ] && perft_once stockfish "$reference" "$depth" >>"$tmp/reference.s"
    printf 'round %d  engine %.3f s%s\n' "$r" "$(tail -1 "$tmp/engine.s")" \
      "$([ -n "$reference" ] && printf '  reference %.3f s' "$(tail -1 "$tmp/reference.s")")"
  done
  printf 'printf "perft %s\\nquit\\n" | %s\n' "$depth" "$binary" | sh | grep '^Perft:' >"$tmp/perft.out"
  local leaves
  leaves=$(awk '{ print $2 }' "$tmp/perft.out")
  local me
  me=$(median <"$tmp/engine.s")
  printf 'perft %s: %s leaves, median %.3f s, %.1f M leaves/s\n' "$depth" "$leaves" "$me" \
    "$(calc "$leaves / $me / 1000000")"
  if [ -n "$reference" ]; then
    local mr
    mr=$(median <"$tmp/reference.s")
    printf 'reference (%s) median %.3f s; leaf rate engine/reference %.3f\n' "$reference" "$mr" \
      "$(calc "$mr / $me")"
  else
    echo "no stockfish found: no reference timing"
  fi
}

case "${1:-}" in
  --perft)
    [ $# -ge 2 ] || { echo "usage: $0 --perft BIN [ROUNDS] [DEPTH]" >&2; exit 2; }
    shift
    compare_perft "$@"
    ;;
  "" | -h | --help)
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    ;;
  *)
    [ $# -ge 2 ] || { echo "usage: $0 OLD NEW [ROUNDS] [DEPTH]" >&2; exit 2; }
    compare_bench "$@"
    ;;
esac
