#!/usr/bin/env bash
# Build time of the working tree: a clean Check build (the test build) in a
# scratch directory, without ccache, then two figures:
#   compile steps  the sum of every compile and link step's own duration
#                  (from ninja's log): the work, whatever the parallelism
#   cpu            the processor time (user + system) of the build's
#                  processes: the same work, but hardly changed when other
#                  programs share the machine (a step's duration grows then)
#   wall           the whole build's elapsed time at -j$(nproc)
# and the 15 slowest steps (seconds, output), where cutting build time pays.
#
#   bench/build_time.sh [extra cmake options]
#
# Run it on an otherwise idle machine; to compare two commits, run it in a
# checkout of each, one after the other.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/install-deps"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Check "$@" >/dev/null
start=$(date +%s.%N)
CCACHE_DISABLE=1 /usr/bin/time -f '%U %S' -o "$dir/cpu" cmake --build "$dir" -j"$(nproc)" >/dev/null
end=$(date +%s.%N)
# .ninja_log: start_ms end_ms mtime output hash, one line per step.
steps=$(awk 'NR > 1 { n++; s += $2 - $1 } END { printf "%d %.1f", n, s / 1000 }' "$dir/.ninja_log")
printf 'commit      %s%s\n' "$(git -C "$ROOT" rev-parse --short HEAD)" \
  "$(git -C "$ROOT" diff --quiet HEAD 2>/dev/null || echo ' (with uncommitted changes)')"
printf 'steps       %s\n' "${steps%% *}"
printf 'compile s   %s (summed)\n' "${steps##* }"
printf 'cpu s       %s (user + system)\n' "$(awk '{ printf "%.1f", $1 + $2 }' "$dir/cpu")"
printf 'wall s      %.1f (-j%s)\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$(nproc)"
echo 'slowest steps (s)'
awk 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" | sort -rn | head -15
