#!/usr/bin/env bash
# The main job on generated sample pictures: builds, then converts them and reports the results.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
out=build/demo
rm -rf "$out" && mkdir -p "$out"
echo "== tools in this build"
build/bin/pixmill --list
