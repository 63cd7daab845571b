#!/usr/bin/env bash
# Sets up Kestova and builds the two programs alone (not the test suites),
# then starts the content application with the arguments given.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${KESTOVA_BUILD_DIR:-$(dirname "$here")/build}"
"$here/setup.sh" "$build" kestova kestova-recorder
exec "$build/Sources/KestovaApp/kestova" "$@"
