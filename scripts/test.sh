#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
scripts/check-seams.sh
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2 "$@"
