#!/usr/bin/env bash
# Builds and runs every test: unit, interop (real peer programs) and gui (Qt offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DPIXMILL_WERROR=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)"
