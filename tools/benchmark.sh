#!/usr/bin/env bash
# Benchmarks (not tests), printed as tables:
# - the cost of each stage of a definer record (reading, drawing, capture, formatting,
#   output), in ns a record, for the small and large cell in modes 11h, 12h and 13h (Google
#   Benchmark), and the cost per pixel against the small cell in mode 12h;
# - the instructions a record of a whole qvdefine run spends in each stage (callgrind, which
#   counts the same under any load), on repeating and on varied shapes;
# - the programs as they ship (tools/build_release.sh), each beside its anchor, in the same
#   run and round by round, so that the ratios hold on a busy machine:
#   qvdefine over QV_BENCH_RECORDS small-cell records (default 1,000,000) on tmpfs (when one
#   can be mounted or /dev/shm is one) and on disk (the build directory's file system),
#   against the same bytes read and written, then fsync'd, renamed and the directory fsync'd
#   as qvdefine makes its sprite file; a game's file of 200 shapes and a file without shapes
#   (start-up, gate and files) against /bin/true; qvverify on a verified kit against
#   /bin/true;
# - qvsprites import as it ships, against /bin/true and, for the largest picture, against
#   libpng's own row-by-row decoding of it (png_decode_anchor);
# - the peak memory of each run.
# Tools and stage benchmarks are built in build-bench/ (or $QV_BUILD_DIR), the shipped
# programs in build-bench-release/ (or $QV_RELEASE_BUILD_DIR). A ratio is the median of
# QV_BENCH_ROUNDS rounds (7), each of hyperfine's medians of QV_BENCH_RUNS runs of the
# long runs (3) and QV_BENCH_SMALL_RUNS runs of the short ones (200); the range of the
# rounds follows it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install_dependencies.sh
tools/install_dependencies.sh bench

build=$(mkdir -p "${QV_BUILD_DIR:-build-bench}" && cd "${QV_BUILD_DIR:-build-bench}" && pwd)
release=$(mkdir -p "${QV_RELEASE_BUILD_DIR:-build-bench-release}" &&
  cd "${QV_RELEASE_BUILD_DIR:-build-bench-release}" && pwd)
records=${QV_BENCH_RECORDS:-1000000}
runs=${QV_BENCH_RUNS:-3}
small_runs=${QV_BENCH_SMALL_RUNS:-200}
rounds=${QV_BENCH_ROUNDS:-7}
jobs=${QV_JOBS:-$(nproc)}
# The shipped flags for the stage benchmarks and the tools too, with symbols for callgrind.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target qvdefine qvsprites assemble_kit generate_records \
  definer_stages_benchmark io_anchor png_decode_anchor >/dev/null
QV_JOBS=$jobs tools/build_release.sh "$release" >/dev/null

work=$(mktemp -d "$build/bench.XXXXXX")
tmpfs=""
cleanup() {
  cd "$root"
  [ -n "$tmpfs" ] && mountpoint -q "$tmpfs" && umount "$tmpfs"
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
  [ -n "$tmpfs" ] && rm -rf "$tmpfs"
}
trap cleanup EXIT

echo "Load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors (1, 5 and 15 minutes)"
echo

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

# A kit of the shipped programs in directory $1, stamped as a distribution's is, verified.
make_kit() {
  "$build/bin/assemble_kit" "$1" "$release/bin/qvverify" "$release/bin/qvdefine"
  "$release/bin/stamp_manifest" "$1/qvverify" "$1/qvdefine"
  (cd "$1" && QV_DISPLAY=none ./qvverify </dev/null >/dev/null)
  if [ "$(od -An -j1344 -N1 -c "$1/qvcon.qv_" | tr -d ' ')" != V ]; then
    echo "benchmark: the kit in $1 did not verify" >&2
    exit 1
  fi
}

# Instructions a record in each stage of a qvdefine run over $2 records of kind $1, from
# callgrind's inclusive counts of the functions of each stage (the largest line of a
# function is all of it; the others are its inlined parts).
stage_instructions() {
  local kind=$1 count=$2 kit=$work/callgrind-kit
  [ -d "$kit" ] || make_kit "$kit"
  "$build/bin/generate_records" "$count" "$kit/qvchrdef.tmp" ${kind/repeating/}
  (cd "$kit" && QV_DISPLAY=none valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
    "$build/bin/qvdefine" </dev/null >/dev/null 2>&1)
  rm -f "$kit/qvsprdef.tmp"
  callgrind_annotate --inclusive=yes --threshold=100 "$work/cg.out" 2>/dev/null |
    awk -v records="$count" -v kind="$kind" '
      function take(pattern, name) {
        if (index($0, pattern) && $1 + 0 > ir[name]) ir[name] = $1 + 0
      }
      { gsub(/,/, "", $1) }
      /PROGRAM TOTALS/ { ir["total"] = $1 + 0 }
      {
        take("qv::ChrDefReader::ReadString(", "strings")
        take("qv::ChrDefReader::ReadSingle(", "numbers")
        take("qv::draw_shape(", "drawing")
        take("qv::capture_cell(", "capture")
        take("qv::write_shape_record(", "record text")
        take("PosixOutputFile::Write(", "output")
        take("qv::RunDefiner(", "run")
      }
      END {
        reading = ir["strings"] + ir["numbers"]
        formatting = ir["record text"] - ir["output"]
        loop = ir["run"] - reading - ir["drawing"] - ir["capture"] - ir["record text"]
        printf "  %-10s %9.0f %9.0f %9.0f %10.0f %9.0f %9.0f %9.0f\n", kind,
          reading / records, ir["drawing"] / records, ir["capture"] / records,
          formatting / records, ir["output"] / records, loop / records, ir["total"] / records
      }'
}

echo
cg_records=${QV_BENCH_CALLGRIND_RECORDS:-20000}
echo "Instructions a record of a qvdefine run over $cg_records records (callgrind)"
printf '  %-10s %9s %9s %9s %10s %9s %9s %9s\n' shapes reading drawing capture formatting \
  output loop total
stage_instructions repeating "$cg_records"
stage_instructions varied "$cg_records"

# Prints the median, lowest and highest of the numbers on standard input.
spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.6g %.6g %.6g\n", m, v[1], v[NR] }'
}

# Times commands side by side, round by round: $1 runs of each in a round, then pairs of
# a preparation and a command (one string each, run without a shell). Leaves in
# $work/medians one line a round with each command's median in seconds.
side_by_side() {
  local count=$1
  shift
  local prepares=() commands=()
  while [ $# -ge 2 ]; do
    prepares+=(--prepare "$1")
    commands+=("$2")
    shift 2
  done
  : >"$work/medians"
  local round
  for ((round = 0; round < rounds; ++round)); do
    QV_DISPLAY=none hyperfine -N --runs "$count" --warmup 1 --export-csv "$work/run.csv" \
      "${prepares[@]}" "${commands[@]}" >/dev/null 2>&1 </dev/null
    awk -F, 'NR > 1 { printf "%s%s", (NR > 2 ? " " : ""), $4 } END { print "" }' \
      "$work/run.csv" >>"$work/medians"
  done
}

# One row from $work/medians: label, unit (s or ms), the goal, and the columns of the
# program and its anchor (1-based). Times are medians over the rounds; the ratio is the
# median of the rounds' ratios, then their range.
row() {
  local label=$1 unit=$2 goal=$3 program=$4 anchor=$5 scale=1
  [ "$unit" = ms ] && scale=1000
  local program_time anchor_time median low high
  read -r program_time _ _ < <(awk -v c="$program" -v s="$scale" '{ print $c * s }' \
    "$work/medians" | spread)
  read -r anchor_time _ _ < <(awk -v c="$anchor" -v s="$scale" '{ print $c * s }' \
    "$work/medians" | spread)
  read -r median low high < <(awk -v p="$program" -v a="$anchor" '{ print $p / $a }' \
    "$work/medians" | spread)
  printf '  %-44s %8.3f %-2s %8.3f %-2s  %5.2fx (%.2f-%.2f)  %s\n' "$label" "$program_time" \
    "$unit" "$anchor_time" "$unit" "$median" "$low" "$high" "$goal"
}

# Peak resident memory of qvdefine in the current directory, in KiB.
peak_kib() {
  env QV_DISPLAY=none /usr/bin/time -o "$work/peak" -f %M ./qvdefine </dev/null
  cat "$work/peak"
}

peaks=()
# The large runs of one file system, in directory $1.
large_runs() {
  local dir=$1 label=$2 kind goal="<= 1.5x (synced)"
  [ "$label" = tmpfs ] && goal="<= 2.0x (synced)"
  make_kit "$dir/kit"
  cd "$dir/kit"
  for kind in repeating varied; do
    "$build/bin/generate_records" "$records" qvchrdef.tmp ${kind/repeating/}
    QV_DISPLAY=none ./qvdefine </dev/null
    local out_bytes
    out_bytes=$(stat -c %s qvsprdef.tmp)
    peaks+=("$records $kind records, $label: $(peak_kib) KiB")
    side_by_side "$runs" "rm -f qvsprdef.tmp" ./qvdefine \
      "rm -f anchor anchor.new" "$build/bin/io_anchor qvchrdef.tmp $out_bytes anchor sync" \
      "rm -f anchor anchor.new" "$build/bin/io_anchor qvchrdef.tmp $out_bytes anchor"
    rm -f anchor anchor.new qvsprdef.tmp
    row "qvdefine, $kind shapes, $label" s "$goal" 1 2
    row "  the same against read + write only" s "" 1 3
  done
  rm -f qvchrdef.tmp
  cd "$root"
}

# The short runs on tmpfs, in directory $1.
short_runs() {
  local kit=$1/game-kit
  make_kit "$kit"
  cd "$kit"
  "$build/bin/generate_records" 200 qvchrdef.tmp varied
  peaks+=("200 records: $(peak_kib) KiB")
  side_by_side "$small_runs" "rm -f qvsprdef.tmp" ./qvdefine true /bin/true
  row "qvdefine, a game's file of 200 varied shapes" ms "<= 1.4x" 1 2
  printf '1\r\n-1\r\n99\r\n' >qvchrdef.tmp
  side_by_side "$small_runs" "rm -f qvsprdef.tmp" ./qvdefine true /bin/true
  row "qvdefine, a file without shapes (start-up)" ms "" 1 2
  side_by_side "$small_runs" true ./qvverify true /bin/true
  row "qvverify on a verified kit" ms "<= 1.2x" 1 2
  cd "$root"
}

echo
echo "The shipped programs against their anchors: median of $rounds rounds (range of the rounds)"
printf '  %-44s %11s %11s  %-18s %s\n' "" program anchor ratio goal
tmpfs=$(mktemp -d /tmp/qvbench-tmpfs.XXXXXX)
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=4g tmpfs "$tmpfs" 2>/dev/null; then
  :
elif [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ]; then
  rmdir "$tmpfs"
  tmpfs=$(mktemp -d /dev/shm/qvbench.XXXXXX)
else
  rmdir "$tmpfs"
  tmpfs=""
  echo "  tmpfs: none could be mounted here (needs root) and /dev/shm is not one"
fi
if [ -n "$tmpfs" ]; then
  short_runs "$tmpfs"
  large_runs "$tmpfs" tmpfs
fi
large_runs "$work" "$(df --output=fstype "$work" | tail -n 1)"
echo
echo "Peak memory of qvdefine (goal: at most 8 MB, the same for any input)"
printf '  %s\n' "${peaks[@]}"

# qvsprites import, as it ships: a picture of 1,000 small cells (the plain grid of 1,000
# varied shapes that qvdefine made, 40 to a row) against /bin/true; one of the largest
# pictures it reads (4096 x 4080 pixels, 87,040 cells) against libpng's own decoding of the
# same file row by row (png_decode_anchor); and the peak memory of both imports, which must
# be the same: the rows are streamed.
echo
echo "qvsprites import (goal: 1,000 cells well under a second; the largest picture at most"
echo "1.5x its decoding; memory the same for any picture)"
make_kit "$work/sprites-kit"
cd "$work/sprites-kit"
grid_of() {
  "$build/bin/generate_records" "$1" qvchrdef.tmp varied
  QV_DISPLAY=none ./qvdefine </dev/null
  "$build/bin/qvsprites" --grid --columns "$2" qvsprdef.tmp "$3"
}
grid_of 1000 40 cells.png
side_by_side "$small_runs" "rm -f out.chr" "$release/bin/qvsprites import --first -999 cells.png out.chr" \
  true /bin/true
row "qvsprites import, 1,000 cells (640 x 300)" ms "< 1000 ms" 1 2
grid_of 87040 256 large.png
side_by_side "$runs" "rm -f out.chr" "$release/bin/qvsprites import --first -9999999 large.png out.chr" \
  true "$build/bin/png_decode_anchor large.png"
row "qvsprites import, 87,040 cells (4096 x 4080)" ms "<= 1.5x" 1 2
for picture in "cells.png -999" "large.png -9999999"; do
  set -- $picture
  /usr/bin/time -o "$work/peak" -f '%e %M' "$release/bin/qvsprites" import --first "$2" "$1" out.chr
  read -r seconds kib <"$work/peak"
  printf '  %-44s %8s s  peak %s KiB\n' "qvsprites import, $1" "$seconds" "$kib"
done
cd "$root"

# qvverify --audit on the demonstration kit (33 files, about 3.4 MB), its digests stamped as a
# distribution's are, against sha256sum over the same files; and the audit's peak memory.
echo
echo "qvverify --audit against sha256sum over the same files (goal: at most 3x; memory flat)"
audit_kit=$work/audit-kit
"$build/bin/assemble_kit" "$audit_kit" "$release/bin/qvverify" "$release/bin/qvdefine"
"$release/bin/stamp_manifest" "$audit_kit/qvverify" "$audit_kit/qvdefine" "$audit_kit"
cd "$audit_kit"
if ! ./qvverify --audit >/dev/null; then
  echo "benchmark: the audit found the kit in $audit_kit not sound" >&2
  exit 1
fi
mapfile -t audit_files < <(ls)
side_by_side "$small_runs" true "./qvverify --audit" true "/usr/bin/sha256sum ${audit_files[*]}"
row "qvverify --audit, $(du -sb . | cut -f1) bytes in ${#audit_files[@]} files" ms "<= 3x" 1 2
/usr/bin/time -o "$work/peak" -f %M ./qvverify --audit >/dev/null
printf '  %-44s peak %s KiB\n' "qvverify --audit" "$(cat "$work/peak")"
cd "$root"
