#!/usr/bin/env bash
# Builds the release benchmarks, runs every pair three times (repetitions
# interleaved, so that a change in machine load hits both sides alike) and
# prints one line per pair: "<pair> <ours / reference>", from the medians of
# the time per iteration. Lower is better; below 1 we are faster. Pairs that
# run on several threads, or hand their work to other threads (named
# ".../real_time"), compare wall-clock time, so that waiting on a lock or
# another thread counts; the others compare the thread's CPU time, which
# other work on a shared machine disturbs less. Pairs named "...Throughput"
# print the ratio of the throughputs instead (requests per second, ours /
# reference): higher is better there.
#
# Extra arguments go to the benchmark program, e.g. --benchmark_filter=Utf8.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/release
jobs=${QC_BENCH_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DQC_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target qc_bench >/dev/null

csv=$(mktemp)
log=$(mktemp)
trap 'rm -f "$csv" "$log"' EXIT

"$build/bin/qc_bench" \
  --benchmark_repetitions=3 \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$csv" --benchmark_out_format=csv \
  "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }

# Rows look like "SmallAlloc/ours/16/threads:8_median",iterations,real_time,
# cpu_time,...; the pair is the name without its "ours"/"reference" part.
awk -F, '
  NR == 1 || $1 !~ /_median"?$/ { next }
  {
    name = $1
    gsub(/"/, "", name)
    sub(/_median$/, "", name)
    side = ""
    if (name ~ /\/ours(\/|$)/) side = "ours"
    else if (name ~ /\/reference(\/|$)/) side = "reference"
    if (side == "") next
    pair = name
    sub("/" side, "", pair)
    threads = 1
    if (match(name, /threads:[0-9]+/)) threads = substr(name, RSTART + 8, RLENGTH - 8) + 0
    time[pair, side] = (threads > 1 || name ~ /\/real_time/) ? $3 : $4
    if (!(pair in seen)) { seen[pair] = 1; order[++n] = pair }
  }
  END {
    for (i = 1; i <= n; ++i) {
      p = order[i]
      if (!((p, "ours") in time && (p, "reference") in time && time[p, "reference"] > 0))
        continue
      if (p ~ /^[^\/]*Throughput\// && time[p, "ours"] > 0)
        printf "%s %.2f\n", p, time[p, "reference"] / time[p, "ours"]
      else
        printf "%s %.2f\n", p, time[p, "ours"] / time[p, "reference"]
    }
  }
' "$csv" | sort
