#!/usr/bin/env bash
# Sets up and builds Kestova, then runs every test through CTest.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${KESTOVA_BUILD_DIR:-$(dirname "$here")/build}"
"$here/setup.sh" "$build"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
