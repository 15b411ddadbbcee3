#!/bin/sh
# Runs a test with a desktop keyring of its own: a session bus and an unlocked gnome-keyring,
# both in a temporary folder, gone afterwards. Without them the test runs as it is (no keyring
# answers; passwords then live in memory only).
set -eu
if ! command -v gnome-keyring-daemon >/dev/null 2>&1 || ! command -v dbus-run-session >/dev/null 2>&1 ||
    ! command -v gdbus >/dev/null 2>&1; then
    exec "$@"
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/telmora-keyring.XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/data" "$dir/cache" "$dir/run"
chmod 700 "$dir/run"
rc=0
XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" XDG_RUNTIME_DIR="$dir/run" \
    dbus-run-session -- sh -c '
        printf telmora | gnome-keyring-daemon --foreground --unlock --components=secrets \
            >/dev/null 2>&1 &
        keyring=$!
        for _ in $(seq 50); do
            # (the bus is asked who owns the name: a call to the keyring would start another one)
            gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null |
                grep -q true && break
            sleep 0.1
        done
        "$@"
        rc=$?
        kill "$keyring" 2>/dev/null
        wait "$keyring" 2>/dev/null
        exit $rc' keyring "$@" || rc=$?
exit $rc
