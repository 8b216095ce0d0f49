#!/usr/bin/env bash
# Builds the libFuzzer targets (the asan preset: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, the build the sanitizer pass of scripts/test.sh has made already)
# and runs each one briefly with a fixed seed on a copy of its corpus in a temporary directory,
# so nothing a run writes lands in the source tree; JOBS targets run at a time (default: the
# CPUs this process may use). A crash, sanitizer report, leak, hang or overlong input fails the
# run; the input that caused it is kept in build/asan/fuzz-artifacts/.
#   scripts/fuzz-smoke.sh [seconds per target]   (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-30}"
jobs="${JOBS:-$(nproc)}"

cmake --preset asan >/dev/null
cmake --build --preset fuzz -j "$jobs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$root/build/asan/fuzz-artifacts"
mkdir -p "$artifacts"

# run_target SOURCE: one target's run; its log goes to $work/<target>.log, its exit status to
# $work/<target>.status.
run_target() {
  local source="$1" target name corpus
  target="$(basename "$source" .cpp)"
  name="${target%_fuzz}"
  corpus="$work/corpus-$target"
  mkdir -p "$corpus" "$work/run-$target"
  # Each target's seeds: tests/<dir>/fuzz/corpus/<name>/; the codecs start from the damaged
  # files the codec tests keep.
  if [ -d "$(dirname "$source")/corpus/$name" ]; then cp -r "$(dirname "$source")/corpus/$name/." "$corpus/"; fi
  if [ "$name" = codec ]; then cp tests/registers/fixtures/* "$corpus/"; fi
  local status=0
  (cd "$work/run-$target" && "$root/build/asan/$target" -seed=1 -max_total_time="$seconds" -timeout=25 \
      -rss_limit_mb=2048 -artifact_prefix="$artifacts/$target-" "$corpus" >"$work/$target.log" 2>&1) || status=$?
  echo "$status" >"$work/$target.status"
}

sources=(tests/*/fuzz/*_fuzz.cpp)
running=0
for source in "${sources[@]}"; do
  echo "fuzz smoke: $(basename "$source" .cpp), ${seconds} s"
  run_target "$source" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=()
for source in "${sources[@]}"; do
  target="$(basename "$source" .cpp)"
  if [ "$(cat "$work/$target.status" 2>/dev/null || echo 1)" != 0 ]; then
    echo "fuzz smoke: $target failed:"
    tail -n 60 "$work/$target.log"
    failed+=("$target")
  else
    echo "fuzz smoke: $target: $(grep -E '^(#[0-9]+ *DONE|Done [0-9]+ runs)' "$work/$target.log" | tail -n 1 || true)"
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz smoke: failed: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
echo "fuzz smoke: every target ran clean"
