#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/, and runs the whole suite inside
# a private network namespace (only loopback, no route to any other host).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARDIX_SANITIZE=ON >/dev/null
cmake --build build-test -j "$(nproc)"

inner='set -e
ip link set lo up
ip route add 255.255.255.255/32 dev lo src 127.0.0.1 2>/dev/null || true
cd build-test
ctest --output-on-failure --timeout 300 -j "${VARDIX_TEST_JOBS:-4}"'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n bash -c "$inner"
else
  exec unshare -rn bash -c "$inner"
fi
