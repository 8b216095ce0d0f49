#!/usr/bin/env bash
# Installs the dependencies, builds Tarnwick and starts it in the checkout's top directory,
# where it keeps its files (options.ini, myChessProblems.cp, ravivOvE.log, ...). Arguments are
# passed to the program. The window needs an X display (DISPLAY).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
  echo "Tarnwick opens a window and needs an X display, but DISPLAY is not set." >&2
  echo "Without a desktop it can run under a virtual one: xvfb-run -a bash scripts/run.sh" >&2
  exit 1
fi
# The folders the program writes into but never creates (registers, solved problems, tablebase
# answers, max-mate indexes) ship with the checkout; an unpacked copy without them gets them here.
mkdir -p SavedTmpRegisterData SavedTmpSyzygyData SolvedProblemsDB MaxMateIndexesCache
exec build/release/src/chess/gui/tarnwick "$@"
