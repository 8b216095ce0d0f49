#!/usr/bin/env bash
# Makes the pictures of the program's window that ship with the checkout, from the program
# itself under a virtual X server: help.png (the quick-start picture that Help > Open manual
# (quick start) opens: the window with its parts numbered and named) and docs/window.png (the
# README's picture of the window with a solved sample problem). The window test that takes them
# (test_pictures, the dev build) walks the steps they show first; run this after a change to the
# window.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev --target test_pictures -j "$(nproc)"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" env NO_AT_BRIDGE=1 TARNWICK_SCREENSHOT_DIR="$out" \
  build/dev/tests/gui/test_pictures
cp "$out/help.png" help.png
cp "$out/window.png" docs/window.png
echo "Written: help.png, docs/window.png"
