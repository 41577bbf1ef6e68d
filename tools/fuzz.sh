#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Clang (build-fuzz/, or $QV_FUZZ_BUILD_DIR) and
# fuzzes them.
#
#   tools/fuzz.sh [-j JOBS] [-w WORKDIR] [SECONDS] [TARGET...]
#       A campaign: the targets (default: all) at the same time, each for SECONDS (default
#       600) with JOBS processes (default 1). Each target's corpus grows in
#       WORKDIR/corpus/TARGET, seeded from fuzz/corpus/TARGET; crashes go to
#       WORKDIR/crashes/TARGET. WORKDIR defaults to $QV_FUZZ_WORK or ~/.cache/quorva-fuzz,
#       outside the tree: only the seeds are committed.
#   tools/fuzz.sh --ci
#       Bounded: the seeds, then each target for $QV_FUZZ_SECONDS (default 12) seconds on a
#       fresh corpus in a temporary directory. Fails on a crash or a violated property.
#   tools/fuzz.sh --coverage [-w WORKDIR]
#       Line coverage (llvm-cov) of definer/, verifier/ and common/ reached by the seeds and
#       WORKDIR's corpora, from a build with source-based coverage (build-fuzz-coverage/).
#
# The exit status is not 0 when a target crashed; its input is kept and its log shown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

targets_all=(chrdef_reader_fuzzer definer_run_fuzzer definer_differential_fuzzer distribution_manifest_fuzzer
  verification_run_fuzzer picture_import_fuzzer)
mode=campaign
jobs=1
work=${QV_FUZZ_WORK:-$HOME/.cache/quorva-fuzz}
seconds=600
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --ci) mode=ci ;;
    --coverage) mode=coverage ;;
    -j) jobs=$2; shift ;;
    -w) work=$2; shift ;;
    -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    [0-9]*) seconds=$1 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
[ ${#targets[@]} -gt 0 ] || targets=("${targets_all[@]}")
max_len=${QV_FUZZ_MAX_LEN:-8192}

tools/install_dependencies.sh fuzz
build_jobs=$(( $(nproc 2>/dev/null || echo 2) > 6 ? 6 : $(nproc 2>/dev/null || echo 2) ))

# build DIR [CMAKE ARGS...]: the fuzz targets, configured with Clang.
build() {
  local dir=$1; shift
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -DQV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "$@" >/dev/null
  cmake --build "$dir" -j "$build_jobs" --target fuzz_targets >/dev/null
}

# Options every run of a target gets, with the dictionary of the words of its input.
options() {
  local opts=(-max_len="$max_len" -timeout=20 -print_final_stats=1)
  case $1 in
    chrdef_reader_fuzzer|definer_run_fuzzer|definer_differential_fuzzer) opts+=(-dict=fuzz/chrdef.dict) ;;
    picture_import_fuzzer) opts+=(-dict=fuzz/png.dict) ;;
  esac
  printf '%s\n' "${opts[@]}"
}

# Shows a failed run's log and the input that made it fail.
report_crash() {
  local t=$1 log=$2 dir=$3
  echo "FAILED: $t" >&2
  grep -E "property violated|ERROR: |SUMMARY|runtime error|artifact_prefix|Test unit written" \
    "$log" | head -20 >&2 || true
  for input in "$dir"/*; do
    [ -f "$input" ] || continue
    echo "input $input:" >&2
    od -A d -c "$input" | head -20 >&2
  done
}

# The last status line of a log: executions, coverage (cov) and features (ft).
summary() { grep -E '^#[0-9]+' "$1" | tail -1; }

case $mode in
  ci)
    bin=${QV_FUZZ_BUILD_DIR:-build-fuzz}
    build "$bin"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    per_target=${QV_FUZZ_SECONDS:-12}
    failed=0
    for t in "${targets[@]}"; do
      mkdir -p "$tmp/$t/corpus" "$tmp/$t/crashes"
      mapfile -t opts < <(options "$t")
      log=$tmp/$t/log
      if "$bin/fuzz/$t" "${opts[@]}" -max_total_time="$per_target" \
          -artifact_prefix="$tmp/$t/crashes/" "$tmp/$t/corpus" "fuzz/corpus/$t" >"$log" 2>&1; then
        echo "$t: $(summary "$log")"
      else
        report_crash "$t" "$log" "$tmp/$t/crashes"
        failed=1
      fi
    done
    exit $failed
    ;;

  campaign)
    bin=${QV_FUZZ_BUILD_DIR:-build-fuzz}
    build "$bin"
    # campaign_one TARGET: one target's campaign; its status tells whether it crashed.
    campaign_one() {
      local t=$1 log=$work/logs/$1.log fork=() opts
      mkdir -p "$work/corpus/$t" "$work/crashes/$t" "$work/logs"
      mapfile -t opts < <(options "$t")
      [ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
      if "$bin/fuzz/$t" "${opts[@]}" "${fork[@]}" -max_total_time="$seconds" \
          -artifact_prefix="$work/crashes/$t/" "$work/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
        echo "$t: $(summary "$log"), $(find "$work/corpus/$t" -type f | wc -l) inputs in the corpus"
      else
        report_crash "$t" "$log" "$work/crashes/$t"
        return 1
      fi
    }
    echo "${targets[*]}: $seconds s each, all at once, $jobs job(s) each; logs in $work/logs"
    pids=()
    for t in "${targets[@]}"; do
      campaign_one "$t" &
      pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    exit $failed
    ;;

  coverage)
    bin=${QV_FUZZ_BUILD_DIR:-build-fuzz-coverage}
    build "$bin" -DQV_FUZZ_COVERAGE=ON
    profiles=$(mktemp -d)
    trap 'rm -rf "$profiles"' EXIT
    objects=()
    for t in "${targets[@]}"; do
      dirs=("fuzz/corpus/$t")
      [ -d "$work/corpus/$t" ] && dirs+=("$work/corpus/$t")
      LLVM_PROFILE_FILE="$profiles/$t.profraw" "$bin/fuzz/$t" -runs=0 -max_len="$max_len" \
        "${dirs[@]}" >/dev/null 2>&1
      objects+=(-object "$bin/fuzz/$t")
    done
    llvm-profdata-14 merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
    llvm-cov-14 report -instr-profile="$profiles/all.profdata" "${objects[@]:1}" \
      "$root/definer" "$root/verifier" "$root/common"
    ;;
esac
