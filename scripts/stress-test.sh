#!/usr/bin/env bash
# Builds like test.sh, then runs the whole suite the given number of times (default 10) while one busy
# loop per core loads the machine, and prints each run's failures. Exits non-zero when any run failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10}
"$root/scripts/test.sh" --build-only

logs="$root/build-tests/stress"
rm -rf "$logs"
mkdir -p "$logs"
load=()
stop_load() {
    if [ ${#load[@]} -gt 0 ]; then
        kill "${load[@]}" 2>/dev/null || true
    fi
}
trap stop_load EXIT
for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    load+=($!)
done

failed=0
for run in $(seq "$runs"); do
    log="$logs/run-$run.log"
    if "$root/scripts/test.sh" >"$log" 2>&1; then
        echo "run $run/$runs: passed"
    else
        failed=$((failed + 1))
        echo "run $run/$runs: FAILED (log: $log)"
        sed -n '/The following tests FAILED/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || tail -n 20 "$log"
        grep -E '^(FAIL!|   Loc: )' "$log" || true
    fi
done
echo "$((runs - failed)) of $runs runs passed under load"
[ "$failed" -eq 0 ]
