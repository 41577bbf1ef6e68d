#!/usr/bin/env bash
# Benchmarks (not tests), printed as one table:
# - the cost of each stage of a definer record (reading, drawing, capture, formatting,
#   output), in ns a record, for the small and large cell in modes 11h, 12h and 13h (Google
#   Benchmark), and the cost per pixel against the small cell in mode 12h;
# - whole qvdefine runs over QV_BENCH_RECORDS small-cell records (default 1,000,000) on
#   tmpfs (when one can be mounted or /dev/shm is one) and on disk (the build directory's
#   file system), against two I/O anchors: the same bytes read and written, and the same
#   then fsync'd, renamed and the directory fsync'd, as qvdefine makes its sprite file;
# - qvdefine's peak memory;
# - a qvverify run on the demonstration kit against /bin/true.
# Optimised build in build-bench/ (or $QV_BUILD_DIR). Medians of QV_BENCH_RUNS runs (5).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install_dependencies.sh
tools/install_dependencies.sh bench

build=$(mkdir -p "${QV_BUILD_DIR:-build-bench}" && cd "${QV_BUILD_DIR:-build-bench}" && pwd)
records=${QV_BENCH_RECORDS:-1000000}
runs=${QV_BENCH_RUNS:-5}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target stamp assemble_kit generate_records definer_stages_benchmark io_anchor >/dev/null

work=$(mktemp -d "$build/bench.XXXXXX")
tmpfs=""
cleanup() {
  [ -n "$tmpfs" ] && mountpoint -q "$tmpfs" && umount "$tmpfs"
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
  [ -n "$tmpfs" ] && rm -rf "$tmpfs"
}
trap cleanup EXIT

# The median of hyperfine's runs of a command, in seconds.
median() {
  local csv="$work/run.csv" count=$1
  shift
  QV_DISPLAY=none hyperfine -N --runs "$count" --warmup 1 --export-csv "$csv" "$@" \
    >/dev/null 2>&1 </dev/null
  awk -F, 'NR == 2 { print $4 }' "$csv"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Stages.
(cd "$work" && "$build/bin/definer_stages_benchmark" --benchmark_format=csv 2>/dev/null) \
  >"$work/stages.csv"
echo "Stages of a definer record, ns a record (Google Benchmark, CPU time)"
awk -F, '
  /^"/ {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/"); stage = part[1]
    sub(/mode:/, "", part[2]); sub(/large:/, "", part[3])
    key = part[2] "/" part[3]; ns[stage, key] = $4; keys[key] = 1
  }
  END {
    split("17/0 17/1 18/0 18/1 19/0 19/1", order, " ")
    split("11h small,11h large,12h small,12h large,13h small,13h large", label, ",")
    printf "  %-12s", "stage"
    for (i = 1; i <= 6; ++i) printf " %10s", label[i]
    printf "\n"
    split("Reading Drawing Capture Formatting Output", stages, " ")
    for (s = 1; s <= 5; ++s) {
      printf "  %-12s", tolower(stages[s])
      for (i = 1; i <= 6; ++i) {
        k = order[i]; r = substr(k, 4)
        # Reading does not depend on the mode: the 12h figure of the same cell serves all.
        v = stages[s] == "Reading" ? ns["Reading", "18/" r] : ns[stages[s], k]
        if (v == "") { printf " %10s", "-"; gap[k] = 1 } else { printf " %10.0f", v; total[k] += v }
      }
      printf "\n"
    }
    printf "  %-12s", "total"
    for (i = 1; i <= 6; ++i) {
      if (gap[order[i]]) { printf " %10s", "-" } else { printf " %10.0f", total[order[i]] }
    }
    printf "\n  %-12s", "per pixel"
    base = total["18/0"] / (16 * 12)
    for (i = 1; i <= 6; ++i) {
      k = order[i]; px = substr(k, 4) == "1" ? 32 * 30 : 16 * 12
      if (k == "19/1") { printf " %10s", "-" } else { printf " %9.2fx", total[k] / px / base }
    }
    printf "   (against 12h small; goal at most 2x)\n"
    printf "  13h large: its block (1027 bytes) does not fit the buffer, the run ends in the error screen\n"
  }' "$work/stages.csv"

# Whole runs on one file system: qvdefine against the two anchors, in directory $1.
whole_runs() {
  local dir=$1 label=$2
  "$build/bin/assemble_kit" "$dir/kit" "$build/bin/qvverify" "$build/bin/qvdefine"
  (cd "$dir/kit" && QV_DISPLAY=none ./qvverify </dev/null)
  "$build/bin/generate_records" "$records" "$dir/kit/qvchrdef.tmp"
  cd "$dir/kit"
  QV_DISPLAY=none ./qvdefine </dev/null
  local in_bytes out_bytes
  in_bytes=$(stat -c %s qvchrdef.tmp)
  out_bytes=$(stat -c %s qvsprdef.tmp)
  local define plain synced
  define=$(median "$runs" --prepare "rm -f qvsprdef.tmp" ./qvdefine)
  plain=$(median "$runs" --prepare "rm -f anchor anchor.new" "$build/bin/io_anchor qvchrdef.tmp $out_bytes anchor")
  synced=$(median "$runs" --prepare "rm -f anchor anchor.new" \
    "$build/bin/io_anchor qvchrdef.tmp $out_bytes anchor sync")
  rm -f anchor anchor.new
  printf '  %-6s %9.3f s %9.3f s %9.3f s   %6sx %6sx   (%d bytes in, %d out)\n' "$label" \
    "$define" "$plain" "$synced" "$(ratio "$define" "$plain")" "$(ratio "$define" "$synced")" \
    "$in_bytes" "$out_bytes"
  cd "$root"
}

echo
echo "qvdefine, $records small-cell records, median of $runs runs (goal: at most 1.5x the synced anchor)"
printf '  %-6s %11s %11s %11s   %7s %7s\n' "" qvdefine "read+write" "+sync" "/plain" "/synced"
tmpfs=$(mktemp -d /tmp/qvbench-tmpfs.XXXXXX)
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=4g tmpfs "$tmpfs" 2>/dev/null; then
  whole_runs "$tmpfs" tmpfs
elif [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
  rmdir "$tmpfs"
  tmpfs=$(mktemp -d /dev/shm/qvbench.XXXXXX)
  whole_runs "$tmpfs" tmpfs
else
  echo "  tmpfs: none could be mounted here (needs root) and /dev/shm is not one"
fi
whole_runs "$work" disk
(cd "$work/kit" && env QV_DISPLAY=none /usr/bin/time -o "$work/peak" -f %M ./qvdefine </dev/null)
printf '  peak memory of qvdefine: %d KiB (goal: at most 8 MiB, for any input)\n' "$(cat "$work/peak")"

echo
kit="$work/verify-kit"
"$build/bin/assemble_kit" "$kit" "$build/bin/qvverify" "$build/bin/qvdefine"
cd "$kit"
verify=$(median 200 ./qvverify)
truth=$(median 200 /bin/true)
printf 'qvverify on the demonstration kit, median of 200 runs: %.2f ms a run, /bin/true %.2f ms: %sx (goal: at most 2x)\n' \
  "$(awk -v s="$verify" 'BEGIN { print s * 1000 }')" "$(awk -v s="$truth" 'BEGIN { print s * 1000 }')" \
  "$(ratio "$verify" "$truth")"
