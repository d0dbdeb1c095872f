#!/usr/bin/env bash
# Installs what is missing, builds the program into build/ and starts it.
# Arguments are passed to the program (for example: -a 127.0.0.1 -p 8462).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARDIX_TESTS=OFF >/dev/null
cmake --build build --target vardix
exec build/vardix "$@"
