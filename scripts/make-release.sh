#!/usr/bin/env bash
# Makes a release of the content application: builds it with VERSION as its
# version (tests off, in build-release/), installs it into a fresh
# "Kestova Content System" folder, and has kestova-release sign that folder
# with KEY.pem (an Ed25519 private key) and pack it as
# releases/Kestova-VERSION.tar.zst. Prints the release manifest to publish
# at the update address; the archive goes under BASEURL.
# Usage: scripts/make-release.sh VERSION KEY.pem BASEURL
# Needs the packages of scripts/setup.sh (run it once first).
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: scripts/make-release.sh VERSION KEY.pem BASEURL" >&2
    exit 2
fi
version="$1"
key="$(realpath "$2")"
base="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
build="${KESTOVA_RELEASE_BUILD_DIR:-$top/build-release}"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTOVA_BUILD_TESTS=OFF \
    -DKESTOVA_VERSION="$version" >/dev/null
cmake --build "$build" --parallel "$(nproc)" >&2
cmake --install "$build" --prefix "$stage/Kestova Content System" --strip >/dev/null
"$build/Sources/KVUpdate/kestova-release" --folder "$stage/Kestova Content System" --version "$version" \
    --key "$key" --output "$top/releases" --base-url "$base"
