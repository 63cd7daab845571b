#!/usr/bin/env bash
# Sets up and builds Kestova, then starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${KESTOVA_BUILD_DIR:-$(dirname "$here")/build}"
"$here/setup.sh" "$build"
if [ -x "$build/Sources/KestovaApp/kestova" ]; then
    exec "$build/Sources/KestovaApp/kestova" "$@"
elif [ -x "$build/recorder-src/Sources/KestovaRecorderApp/kestova-recorder" ]; then
    exec "$build/recorder-src/Sources/KestovaRecorderApp/kestova-recorder" "$@"
else
    echo "Built. No program has a window yet: run scripts/test.sh to exercise the libraries."
fi
