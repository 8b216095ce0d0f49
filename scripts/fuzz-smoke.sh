#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one briefly with a fixed seed on a copy of its
# corpus in a temporary directory, so nothing a run writes lands in the source tree. A crash,
# sanitizer report, leak, hang or overlong input fails the run; the input that caused it is
# kept in build/fuzz/artifacts/.
#   scripts/fuzz-smoke.sh [seconds per target]   (default 30: about 5 minutes in all)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
seconds="${1:-30}"
jobs="${JOBS:-$(nproc)}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$root/build/fuzz/artifacts"
mkdir -p "$artifacts"
failed=()
for source in tests/*/fuzz/*_fuzz.cpp; do
  target="$(basename "$source" .cpp)"
  name="${target%_fuzz}"
  corpus="$work/corpus-$target"
  mkdir -p "$corpus"
  # Each target's seeds: tests/<dir>/fuzz/corpus/<name>/; the codecs start from the damaged
  # files the codec tests keep.
  if [ -d "$(dirname "$source")/corpus/$name" ]; then cp -r "$(dirname "$source")/corpus/$name/." "$corpus/"; fi
  if [ "$name" = codec ]; then cp tests/registers/fixtures/* "$corpus/"; fi
  echo "fuzz smoke: $target, ${seconds} s"
  if ! (cd "$work" && "$root/build/fuzz/$target" -seed=1 -max_total_time="$seconds" -timeout=25 \
          -rss_limit_mb=2048 -artifact_prefix="$artifacts/$target-" "$corpus" >"$work/$target.log" 2>&1); then
    tail -n 60 "$work/$target.log"
    failed+=("$target")
  else
    grep -E '^(#[0-9]+ *DONE|Done [0-9]+ runs)' "$work/$target.log" | tail -n 1 || true
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz smoke: failed: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
echo "fuzz smoke: every target ran clean"
