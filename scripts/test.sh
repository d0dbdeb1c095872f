#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-test/, and the tests that start threads
# with ThreadSanitizer into build-tsan/, and runs both suites inside one
# private network namespace (only loopback, no route to any other host). A
# sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARDIX_SANITIZE=ON >/dev/null
cmake --build build-test -j "$(nproc)"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARDIX_TSAN=ON -DVARDIX_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$(nproc)"

inner='set -e
ip link set lo up
ip route add 255.255.255.255/32 dev lo src 127.0.0.1 2>/dev/null || true
status=0
echo "== AddressSanitizer and UndefinedBehaviorSanitizer: every test"
(cd build-test && ctest --output-on-failure --timeout 300 -j "${VARDIX_TEST_JOBS:-4}") || status=1
echo "== ThreadSanitizer: the tests that start threads"
(cd build-tsan && ctest --output-on-failure --timeout 300 -j "${VARDIX_TEST_JOBS:-4}") || status=1
exit $status'
if [ "$(id -u)" -eq 0 ]; then
  exec unshare -n bash -c "$inner"
else
  exec unshare -rn bash -c "$inner"
fi
