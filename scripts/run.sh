#!/usr/bin/env bash
# Installs the dependencies, builds Tarnwick and starts it in the current directory's
# parent checkout, where it keeps its files (options.ini, problem files, logs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [ ! -x build/release/src/chess/gui/tarnwick ]; then
  echo "The application does not start yet: only the engine library is built so far." >&2
  exit 1
fi
exec build/release/src/chess/gui/tarnwick "$@"
