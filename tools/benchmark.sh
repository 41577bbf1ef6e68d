#!/usr/bin/env bash
# Benchmarks (not tests): qvdefine over 1,000,000 small-cell records beside `cat` of the
# same bytes, with its peak memory; and a qvverify run beside `true`. Optimised build in
# build-bench/ (or $QV_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tools/install_dependencies.sh
build=$(mkdir -p "${QV_BUILD_DIR:-build-bench}" && cd "${QV_BUILD_DIR:-build-bench}" && pwd)
records=${QV_BENCH_RECORDS:-1000000}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target stamp assemble_kit generate_records >/dev/null

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
"$build/bin/assemble_kit" "$work/kit" "$build/bin/qvverify" "$build/bin/qvdefine"
cd "$work/kit"
QV_DISPLAY=none ./qvverify </dev/null
"$build/bin/generate_records" "$records" qvchrdef.tmp
bytes=$(stat -c %s qvchrdef.tmp)

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null 2>&1 </dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
cat qvchrdef.tmp >/dev/null  # warm the page cache
cat_s=$(seconds cat qvchrdef.tmp)
define_s=$(seconds env QV_DISPLAY=none ./qvdefine)
peak=$( { env QV_DISPLAY=none /usr/bin/time -f %M ./qvdefine </dev/null >/dev/null; } 2>&1 | tail -1)
shapes=$(( ($(grep -c $'\r$' qvsprdef.tmp) - 1) / 14 ))

runs=50
true_s=$(seconds bash -c "for i in \$(seq $runs); do true; done")
verify_s=$(seconds bash -c "for i in \$(seq $runs); do QV_DISPLAY=none ./qvverify; done")

printf 'qvdefine, %d records (%d bytes in, %d shapes out)\n' "$records" "$bytes" "$shapes"
printf '  qvdefine %8.2f s   cat %8.2f s   peak memory %d KiB\n' "$define_s" "$cat_s" "$peak"
printf 'qvverify on the demonstration kit, %d runs\n' "$runs"
printf '  qvverify %8.4f s a run   true %8.4f s a run\n' \
  "$(echo "$verify_s / $runs" | bc -l)" "$(echo "$true_s / $runs" | bc -l)"
