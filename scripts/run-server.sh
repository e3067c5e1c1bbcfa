#!/usr/bin/env bash
# Runs the server in the foreground from a release build: installs what the
# build needs, builds, and starts QuarlexCorvaneServer logging to standard
# output at level 5. Further arguments go to the server, for example
#   bash scripts/run-server.sh -mp 41600
#   bash scripts/run-server.sh -zvk_GlobalSharedVelmoraPreferences "$HOME/qc-prefs"
# Ctrl-C stops it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc
cmake --build build/release --target QuarlexCorvaneServer
exec build/release/bin/QuarlexCorvaneServer -ds -dl 5 "$@"
