# Sourced by the benches that start the program itself (StartupBench, which
# is `kestova`'s own entry) in private homes on their own Xvfb display and
# session bus. Before sourcing, set `build` (a build folder configured with
# -DKESTOVA_BUILD_BENCH=ON) and `work` (a scratch folder the caller removes).
# Gives:
#   $work/bin/StartupBench   the program beside its resource bundle, as
#                            `kestova` is
#   make_home FOLDER N CLIP  a home with N recordings of CLIP, made on
#                            earlier days
#   start_session            the display and the bus (ended on exit)
#   in_home COMMAND…         runs a command in $home on them

# The program finds its resource bundle beside its executable.
mkdir -p "$work/bin" "$work/runtime"
chmod 700 "$work/runtime"
cp "$build/bench/StartupBench" "$work/bin/"
ln -s "$(cd "$build/Sources/KestovaApp/Kestova_KestovaApp.bundle" && pwd)" "$work/bin/Kestova_KestovaApp.bundle"

make_home() { # folder, recordings, clip
    local videos="$1/Videos/Kestova" day stem i
    mkdir -p "$videos" "$1/.config/com.veltrano.kestovacontent" "$1/.local/share" "$1/.local/state" "$1/.cache"
    for i in $(seq 0 $(($2 - 1))); do
        day=$(date -u -d "2024-01-01 + $i days" +%Y-%m-%d)
        stem="${day}_1000"
        cp "$3" "$videos/$stem.mp4"
        printf '{"startedAt": "%sT10:00:00Z", "endedAt": "%sT10:20:00Z", "roomCode": "room-%s"}' \
            "$day" "$day" "$i" >"$videos/$stem.json"
    done
    # Made on earlier days, as a daily user's are: files written minutes ago
    # read as a call being recorded, which holds the recorder's start back
    # until they are two minutes old.
    touch -d "1 hour ago" "$videos"/*
}

xvfb_pid=""
bus_pid=""
end_session() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
}

start_session() {
    # The first display number nobody holds.
    local n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    display=":$n"
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    dbus-daemon --session --nofork --address="unix:path=$work/runtime/bus" >/dev/null 2>&1 &
    bus_pid=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X$n" ] && [ -e "$work/runtime/bus" ] && break
        sleep 0.1
    done
    export display
}

# Runs a command in the private home on the display.
in_home() {
    env -i PATH="$PATH" HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_STATE_HOME="$home/.local/state" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$work/runtime" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus" "$@"
}
export -f in_home
