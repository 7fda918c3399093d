#!/usr/bin/env bash
# The whole road, command by command: bench_town at 1,000, 10,000 and 100,000 lines, one process
# per size (so that /usr/bin/time -v's peak memory is that size's road), then our load and save of
# the drawing each road saved against ezdxf's, and our read and write of the workbook each road
# wrote against openpyxl's. Prints the markdown table of bench/README.md's section "The whole
# road, command by command".
#
#   bash bench/road_table.sh [build-dir] [output-dir]     # default build/release, /tmp/duvra-road
#
# The build dir must be a Release build with the benchmarks; DUVRA_ROAD_NO_BUILD=1 uses the
# programs in its bench/ folder as they are. ezdxf is given the drawing the road saved at its end
# when that file is at most DUVRA_ROAD_EZDXF_MAX_MB megabytes (default 400; ezdxf needs about ten
# times a file's size in memory), else the drawing saved after Region. The drawings are removed at
# the end unless DUVRA_ROAD_KEEP=1.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build/release}" && pwd)
out=${2:-/tmp/duvra-road}
sizes=${DUVRA_ROAD_SIZES:-1000 10000 100000}
ezdxfMax=${DUVRA_ROAD_EZDXF_MAX_MB:-400}
mkdir -p "$out"
bench=$build/bench
if [ "${DUVRA_ROAD_NO_BUILD:-0}" != 1 ]; then
  cmake --build "$build" -j3 --target bench_town bench_dxf bench_xlsx >/dev/null
fi

git -C "$repo" log -1 --format='%h %cd' --date=format:'%Y-%m-%d %H:%M' >"$out/commit"
{
  grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'
  nproc
  awk '/MemTotal/ {printf "%.0f\n", $2 / 1048576}' /proc/meminfo
  date -u '+%Y-%m-%d %H:%M UTC'
  /usr/bin/python3 -c 'import ezdxf, openpyxl; print(ezdxf.__version__, openpyxl.__version__)' ||
    echo "? ?"
} >"$out/machine"

# The load average every ten seconds while the programs run.
: >"$out/loadavg"
(while :; do cut -d' ' -f1 /proc/loadavg >>"$out/loadavg"; sleep 10; done) &
sampler=$!
trap 'kill "$sampler" 2>/dev/null || true' EXIT

for n in $sizes; do
  echo "== the road at $n lines" >&2
  rm -rf "$out/town_$n"
  DUVRA_BENCH_ROAD_ONLY=1 DUVRA_BENCH_KEEP_DIR="$out" DUVRA_BENCH_SAVE_DIR="$out" \
    /usr/bin/time -v -o "$out/road_$n.time" \
    "$bench/bench_town" --benchmark_filter="BM_TownRoad/$n/" --benchmark_format=json \
    >"$out/road_$n.json"
done

for n in $sizes; do
  drawing=$out/town_$n/town.dxf
  if [ "$(stat -c %s "$drawing")" -gt $((ezdxfMax * 1000000)) ]; then
    drawing=$out/town_${n}_region.dxf
  fi
  echo "== ezdxf and openpyxl at $n lines ($(basename "$drawing"))" >&2
  echo "$drawing" >"$out/ezdxf_$n.file"
  DUVRA_BENCH_EZDXF_FILE="$drawing" "$bench/bench_dxf" >"$out/ezdxf_$n.txt"
  DUVRA_BENCH_XLSX_FILE="$out/town_$n/town.xlsx" "$bench/bench_xlsx" >"$out/openpyxl_$n.txt"
done

kill "$sampler" 2>/dev/null || true
if [ "${DUVRA_ROAD_KEEP:-0}" != 1 ]; then
  for n in $sizes; do rm -f "$out/town_$n/town.dxf" "$out/town_${n}_region.dxf"; done
fi
python3 "$repo/bench/road_table.py" "$out" $sizes
