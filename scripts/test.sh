#!/usr/bin/env bash
# Installs the dependencies, builds Tarnwick and runs its test suite.
#   scripts/test.sh          the default run: the engine and GUI tests (dev build); the engine
#                            tests under AddressSanitizer+UndefinedBehaviorSanitizer and a short
#                            smoke run of the fuzz targets (one clang build serves both); the
#                            threaded tests under ThreadSanitizer
#   scripts/test.sh --slow   the long cases only (deep perft and the like)
#   scripts/test.sh --quick  the default run without the sanitizer passes
# It ends with the wall time and the CPU time (user + system) of each stage, also when a stage
# fails. Builds and test runs use every CPU the process may use (nproc counts the CPUs a
# taskset leaves it).
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-default}"
jobs="$(nproc)"

stage_names=()
stage_walls=()
stage_cpus=()
current_stage=""
current_start=0
current_cpu=0
cpu_file="$(mktemp)"

# Sets cpu_ms to the CPU time (user + system) of every finished child of this shell so far,
# in milliseconds. (Called directly, not in $(...), whose subshell has no children of its own.)
cpu_ms=0
read_children_cpu() {
  times >"$cpu_file"
  cpu_ms=$(awk 'NR == 2 {
                  total = 0
                  for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); total += t[1] * 60 + t[2] }
                  printf "%d\n", total * 1000
                }' "$cpu_file")
}

print_stage_times() {
  local status=$?
  if [ -n "$current_stage" ]; then
    stage_names+=("$current_stage (failed)")
    stage_walls+=($((SECONDS - current_start)))
    read_children_cpu
    stage_cpus+=($((cpu_ms - current_cpu)))
  fi
  rm -f "$cpu_file"
  if [ "${#stage_names[@]}" -gt 0 ]; then
    echo
    echo "Stage times ($jobs CPUs): wall s, CPU s (user + system)"
    local i total_wall=0 total_cpu=0
    for i in "${!stage_names[@]}"; do
      printf '  %-28s %6d %8.1f\n' "${stage_names[$i]}" "${stage_walls[$i]}" \
        "$(awk -v ms="${stage_cpus[$i]}" 'BEGIN { print ms / 1000 }')"
      total_wall=$((total_wall + stage_walls[i]))
      total_cpu=$((total_cpu + stage_cpus[i]))
    done
    printf '  %-28s %6d %8.1f\n' "all" "$total_wall" \
      "$(awk -v ms="$total_cpu" 'BEGIN { print ms / 1000 }')"
  fi
  exit "$status"
}
trap print_stage_times EXIT

# stage NAME COMMAND...: runs the command as one timed stage.
stage() {
  current_stage="$1"
  shift
  current_start=$SECONDS
  read_children_cpu
  current_cpu=$cpu_ms
  "$@"
  stage_names+=("$current_stage")
  stage_walls+=($((SECONDS - current_start)))
  read_children_cpu
  stage_cpus+=($((cpu_ms - current_cpu)))
  current_stage=""
}

configure_and_build() {
  local preset="$1"
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" "$@"
}

stage "dependencies" bash scripts/install-deps.sh

if [ "$mode" = "--slow" ]; then
  stage "dev build (long cases)" configure_and_build dev --target all slow_tests
  stage "dev ctest (long cases)" ctest --preset slow
  exit 0
fi

# The dev build: the application, its GUI tests and the engine tests, optimised with assertions.
# The window tests (label "gui") spend most of their time waiting for the X server and their
# own timers: they run in a lane of their own (two at a time, half the CPUs on a larger
# machine) beside the other tests, which keep every CPU busy. (In one pool with them they took
# both places of a two-CPU run for minutes while using a fraction of a CPU.) Their output
# follows the other tests'.
dev_ctest() {
  local gui_log gui_pid status=0
  gui_log="$(mktemp)"
  ctest --preset dev-window -j $(( jobs > 4 ? jobs / 2 : 2 )) >"$gui_log" 2>&1 &
  gui_pid=$!
  ctest --preset dev-engine -j "$jobs" || status=$?
  wait "$gui_pid" || status=$?
  echo
  echo "The window tests:"
  cat "$gui_log"
  rm -f "$gui_log"
  return "$status"
}

stage "dev build" configure_and_build dev
stage "dev ctest" dev_ctest

if [ "$mode" != "--quick" ]; then
  # One clang build with AddressSanitizer and UndefinedBehaviorSanitizer: the engine tests
  # and the libFuzzer targets, linked from the same objects.
  stage "asan build" configure_and_build asan
  stage "asan ctest" env ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --preset asan -j "$jobs"
  # Every libFuzzer target for a fixed seed and a few seconds on a copy of its corpus.
  stage "fuzz smoke" env JOBS="$jobs" bash scripts/fuzz-smoke.sh

  # The tests that run real threads (label "threads") again under ThreadSanitizer: only the
  # programs they are in are built.
  stage "tsan build" configure_and_build tsan --target threads_tests
  # At most four at a time: several of them run 64 threads each, and under ThreadSanitizer a
  # split given fewer cores than that misses its watchdog.
  tsan_jobs=$(( jobs < 4 ? jobs : 4 ))
  stage "tsan ctest" env TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$tsan_jobs"
fi
