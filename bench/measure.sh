#!/usr/bin/env bash
# One run of every figure of the table in bench/README.md: the road's commands on generated towns
# of 10,000 and 100,000 lines (one process per size, so that its peak memory is that size's), the
# load of the drawing the 100,000-line road leaves after Region, Draw Plan (bench_acad_load),
# bench_dxf against ezdxf, and callgrind's instruction counts of By Len, Solve (in the road and on
# bench_engine_solve's networks) and Draw Plan. Prints the table at the end: each road figure is
# the median of DUVRA_MEASURE_RUNS runs (default 5), the peak memory the highest.
#
#   bash bench/measure.sh [build-dir] [output-dir]
#
# The build dir must be a Release build with the benchmarks (the default, build/release);
# DUVRA_MEASURE_NO_BUILD=1 uses the programs in its bench/ folder as they are. Set
# DUVRA_MEASURE_SOLVE_100K=1 to count Solve's instructions at 100,000 lines too (ten minutes under
# valgrind); without it Solve on its networks is counted at 1,000 and 10,000 lines.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build/release}" && pwd)
out=${2:-/tmp/duvra-measure}
mkdir -p "$out"
bench=$build/bench
if [ "${DUVRA_MEASURE_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build" -j4 --target bench_town bench_dxf bench_engine_solve bench_laterals \
    bench_acad_load >/dev/null
fi

runs=${DUVRA_MEASURE_RUNS:-5}
echo "== the road ($runs runs per size, one process per run)"
for ((run = 1; run <= runs; run++)); do
  for n in 10000 100000; do
    DUVRA_BENCH_ROAD_ONLY=1 DUVRA_BENCH_FIRST_HALF=1 DUVRA_BENCH_SAVE_DIR="$out" \
      /usr/bin/time -v -o "$out/road_$n.$run.time" \
      "$bench/bench_town" --benchmark_filter="BM_TownRoad/$n/" --benchmark_format=json \
      >"$out/road_$n.$run.json"
  done
done

echo "== load of the drawing after Region"
DUVRA_BENCH_DXF_FILE="$out/town_100000_region.dxf" /usr/bin/time -v -o "$out/load.time" \
  "$bench/bench_dxf" --benchmark_filter=BM_LoadFile --benchmark_format=json >"$out/load.json"

echo "== Draw Plan ($runs repetitions per size)"
"$bench/bench_acad_load" --benchmark_filter='BM_DrawPlan/' --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$out/drawplan.json"

echo "== bench_dxf and ezdxf"
"$bench/bench_dxf" >"$out/dxf.txt" 2>&1

echo "== instruction counts (callgrind)"
# name binary filter [what to count]; the default counts between the program's own start and stop
# marks, a --toggle-collect=<function> option the calls of that function instead. A count already
# in the output dir is kept (delete it to count again).
count() {
  [ -s "$out/$1.count" ] && return
  valgrind --tool=callgrind "${4:---instr-atstart=no}" --callgrind-out-file="$out/$1.callgrind" \
    "$2" --benchmark_filter="$3" >"$out/$1.log" 2>&1
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/$1.log" >"$out/$1.count"
}
count bylen_10000 "$bench/bench_laterals" 'BM_ByLengthTown/10000/' &
count bylen_100000 "$bench/bench_laterals" 'BM_ByLengthTown/100000/' &
count solve_1000 "$bench/bench_engine_solve" 'BM_Solve/1000/' &
count solve_10000 "$bench/bench_engine_solve" 'BM_Solve/10000/' &
# Solve in the road: only the command is counted, and the road ends after it.
for n in 10000 100000; do
  DUVRA_BENCH_ROAD_ONLY=1 DUVRA_BENCH_FIRST_HALF=1 DUVRA_BENCH_COUNT=Solve DUVRA_BENCH_LAST=Solve \
    count "road_solve_$n" "$bench/bench_town" "BM_TownRoad/$n/" &
done
for n in 10000 100000; do
  count "drawplan_$n" "$bench/bench_acad_load" "BM_DrawPlan/$n/" "--toggle-collect=duvra::acad::DrawPlan(*" &
done
if [ "${DUVRA_MEASURE_SOLVE_100K:-0}" = 1 ]; then
  count solve_100000 "$bench/bench_engine_solve" 'BM_Solve/100000/' &
fi
wait

python3 "$repo/bench/measure_table.py" "$out"
