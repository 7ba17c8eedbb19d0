#!/usr/bin/env bash
# Runs the interfaces file reader's fuzz driver for a number of minutes
# (default 10) under AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   bench/fuzz_netifaces.sh [MINUTES] [SEED]
#
# Builds only the fuzz_netifaces target in $CTL_FUZZ_BUILD_DIR (default
# build-fuzz/), replays tests/netifaces/fixtures, then mutates it from SEED
# (default 1). A failing input is saved under the build directory's
# fuzz-artifacts/ and the script exits non-zero.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MINUTES="${1:-10}"
SEED="${2:-1}"
BUILD="${CTL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
case "$MINUTES" in ''|*[!0-9]*) echo "usage: $0 [MINUTES] [SEED]" >&2; exit 2 ;; esac
case "$SEED" in ''|*[!0-9]*) echo "usage: $0 [MINUTES] [SEED]" >&2; exit 2 ;; esac

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCTL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j2 --target fuzz_netifaces

export ASAN_OPTIONS="detect_leaks=1:quarantine_size_mb=64"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
exec "$BUILD/fuzz/netifaces/fuzz_netifaces" --seconds "$((MINUTES * 60))" --seed "$SEED" \
  --artifacts "$BUILD/fuzz-artifacts" "$ROOT/tests/netifaces/fixtures"
