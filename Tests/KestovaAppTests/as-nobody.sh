#!/bin/sh
# Runs some of a test suite's tests as the user nobody: a copy of the suite
# in a folder of its own that nobody may read but not change (the checkout
# may lie under a folder only its owner can enter), with a home and a
# temporary folder nobody owns (the caller's TMPDIR may be private).
# Usage: as-nobody.sh suite gtest-filter
set -eu
suite=$1
filter=$2
skip() {
    echo "None of these tests ran: $1"
    exit 0
}
[ "$(id -u)" -eq 0 ] || skip "switching to the user nobody needs root"
switch="setpriv --reuid=65534 --regid=65534 --clear-groups"
reason=$($switch true 2>&1) || skip "can't switch to the user nobody here ($reason)"

stage=$(mktemp -d /tmp/kestova-as-nobody.XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 755 "$stage"
cp "$suite" "$stage/"
mkdir "$stage/home"
chown 65534:65534 "$stage/home"
$switch env -u XDG_RUNTIME_DIR HOME="$stage/home" TMPDIR="$stage/home" QT_QPA_PLATFORM=offscreen \
    "$stage/$(basename "$suite")" --gtest_filter="$filter"
