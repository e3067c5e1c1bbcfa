#!/usr/bin/env bash
# Builds everything and runs every test, twice: an optimised build (g++) and an
# AddressSanitizer/UndefinedBehaviorSanitizer build (clang) that also builds
# the fuzz targets and replays their corpora.
set -euo pipefail
cd "$(dirname "$0")/.."

# Cheap checks first: the module layers, then (once setup has installed
# clang-format) the code format.
python3 scripts/check_layers.py
bash scripts/setup.sh
bash scripts/check_format.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc -DQC_BENCH=ON -DQC_WERROR=ON
cmake --build build/release -j "$jobs"
ctest --test-dir build/release --output-on-failure -j "$jobs"

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DQC_SANITIZE=ON -DQC_FUZZ=ON -DQC_WERROR=ON
cmake --build build/sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
