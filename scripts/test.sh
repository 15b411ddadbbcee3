#!/usr/bin/env bash
# Installs the dependencies, builds, and runs the whole test suite with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
scripts/check-seams.sh
# The database suites run a second time against a PostgreSQL cluster on loopback, made and
# removed by pg-cluster.sh around the run.
exec scripts/pg-cluster.sh run -- bash -c 'cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2 "$@"' ctest "$@"
