#!/usr/bin/env bash
# Lists which source folders include which, and fails when an include points up the
# layers below (or sideways into a folder of the same rank). The one include allowed
# upwards is board -> eval: a position points at its material and pawn entries.
# Usage: check_includes.sh [src-dir]   (default: the src folder beside tests/)
set -euo pipefail
src=${1:-"$(dirname "$0")/../../src"}
cd "$src"

# Bottom first. A folder may include only folders listed before it.
layers=(util board eval tablebases book search settings engine tools frontend main)
allowed_upward=("board eval")
# Downward includes that are refused all the same: the option store knows nothing of
# the search, and the tools reach it only through the engine layer.
forbidden=("settings search" "tools search")

rank() {
  local i
  for i in "${!layers[@]}"; do
    if [ "${layers[$i]}" = "$1" ]; then echo "$i"; return; fi
  done
  echo -1
}

# "from to file:line" for every include of a project header.
edges=$(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z_]+/' . |
  sed -E 's#^\./##; s#^([^:]+):([0-9]+):[[:space:]]*\#[[:space:]]*include[[:space:]]+"([a-z_]+)/.*#\1 \2 \3#' |
  awk '{ from = ($1 ~ /\//) ? substr($1, 1, index($1, "/") - 1) : "main"; print from, $3, $1 ":" $2 }')

echo "Folder includes (from -> to: number of include lines):"
echo "$edges" | awk '$1 != $2 { print $1, $2 }' | sort | uniq -c | awk '{ printf "  %-10s -> %-10s %s\n", $2, $3, $1 }'

status=0
while read -r from to where; do
  [ -z "$from" ] || [ "$from" = "$to" ] && continue
  rf=$(rank "$from"); rt=$(rank "$to")
  if [ "$rf" -lt 0 ] || [ "$rt" -lt 0 ]; then
    echo "unknown folder in $where: $from -> $to (add it to the layers of $0)"
    status=1
  elif printf '%s\n' "${forbidden[@]}" | grep -qx "$from $to"; then
    echo "forbidden include in $where: $from -> $to"
    status=1
  elif [ "$rt" -ge "$rf" ]; then
    ok=0
    for pair in "${allowed_upward[@]}"; do [ "$pair" = "$from $to" ] && ok=1; done
    if [ $ok -eq 0 ]; then
      echo "upward include in $where: $from -> $to"
      status=1
    fi
  fi
done <<<"$edges"

if [ $status -eq 0 ]; then
  refused=$(printf '%s, ' "${forbidden[@]/ / -> }")
  echo "Layers, bottom first: ${layers[*]}; every include points down (board -> eval allowed)," \
    "and none of ${refused%, }."
fi
exit $status
