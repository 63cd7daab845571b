#!/usr/bin/env bash
# Sets up a Debian 12 machine for Kestova and builds it: installs the Debian
# packages that are missing (with sudo when not root), configures the build
# folder when it has no configuration or one with other options, and builds
# the targets named (everything when none is).
# Usage: scripts/setup.sh [build-folder [target...]]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
build="${1:-$top/build}"
targets=("${@:2}")

# One dpkg-query for the whole list: it names the installed ones (and
# complains of those it has never heard of, which are missing too).
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
mapfile -t installed < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
    awk '$NF == "installed" && $(NF-1) == "ok" { print $1 }')
mapfile -t missing < <(printf '%s\n' "${wanted[@]}" | grep -vxF -f <(printf '%s\n' "${installed[@]}" ""))
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Configured once; again only when the options asked for differ from the
# cached ones (Ninja configures again by itself when a CMakeLists.txt
# changes).
options=(
    "CMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo}"
    "KESTOVA_BUILD_TESTS=ON"
    "KESTOVA_BUILD_BENCH=${KESTOVA_BUILD_BENCH:-OFF}"
)
configured() {
    [ -f "$build/CMakeCache.txt" ] && [ -f "$build/build.ninja" ] || return 1
    local option
    for option in "${options[@]}"; do
        grep -qxE "${option%%=*}:[A-Z]+=${option#*=}" "$build/CMakeCache.txt" || return 1
    done
}
if ! configured; then
    cmake -S "$top" -B "$build" -G Ninja "${options[@]/#/-D}" >/dev/null
fi
if ((${#targets[@]})); then
    cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
else
    cmake --build "$build" --parallel "$(nproc)"
fi
