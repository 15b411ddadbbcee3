#!/usr/bin/env bash
# A throw-away PostgreSQL cluster on loopback, for the tests of the server engine.
#   scripts/pg-cluster.sh run -- COMMAND [ARGS...]   start a cluster in a temporary folder, run
#                                                    COMMAND with TELMORA_PG_ADDRESS and
#                                                    TELMORA_PG_DIR set to it, stop it and remove
#                                                    the folder
#   scripts/pg-cluster.sh start DIR                  start a cluster in DIR, print its address
#                                                    and the TELMORA_PG_DIR to export
#   scripts/pg-cluster.sh stop DIR                   stop it and remove DIR
#   scripts/pg-cluster.sh stop-fast DIR              stop the server at once (as a power cut
#                                                    would: no checkpoint), keep DIR
#   scripts/pg-cluster.sh restart DIR                start a stopped server again on the same
#                                                    port, or stop it at once and start it
# TELMORA_PG_ADDRESS is "postgresql://postgres@127.0.0.1:PORT" (the tests add "/database").
# PostgreSQL refuses to run as root: as root the cluster runs as the "postgres" system user that
# Debian's package creates.
set -euo pipefail

bindir() {
    local d
    for d in "$(pg_config --bindir 2>/dev/null || true)" $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -n "$d" ] && [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
            echo "$d"
            return 0
        fi
    done
    echo "pg-cluster: initdb/pg_ctl not found; install the 'postgresql' package (scripts/deps.sh)" >&2
    return 1
}

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The server's settings: loopback only, its socket in DIR, no waiting for the disk. Commits stay
# synchronous as on a real server (with fsync off that is a write to the system's cache, not a
# wait for the disk), so a server stopped at once keeps every commit it confirmed, as a real
# one does: asynchronous commits would lose the last fraction of a second.
server_options() {
    echo "-c listen_addresses=127.0.0.1 -c port=$2 -c unix_socket_directories='$1' -c fsync=off -c full_page_writes=off -c max_connections=60"
}

start() {
    local dir="$1" bin port
    bin="$(bindir)"
    mkdir -p "$dir"
    chmod 755 "$dir"
    if [ "$(id -u)" -eq 0 ]; then
        id postgres >/dev/null 2>&1 || { echo "pg-cluster: no 'postgres' user to run the server" >&2; return 1; }
        chown postgres "$dir"
    fi
    as_owner "$bin/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
        --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; return 1; }
    # A port taken between the choice and the start is tried again with another.
    for _ in 1 2 3 4 5; do
        port="$(free_port)"
        if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "$(server_options "$dir" "$port")" start >/dev/null; then
            echo "postgresql://postgres@127.0.0.1:$port" >"$dir/address"
            echo "$port" >"$dir/port"
            cat "$dir/address"
            return 0
        fi
    done
    cat "$dir/server.log" >&2 || true
    echo "pg-cluster: the server did not start" >&2
    return 1
}

# The server of DIR is stopped at once: sessions end without a word, nothing is written out.
stop_fast() {
    local dir="$1" bin
    bin="$(bindir)"
    [ -f "$dir/port" ] || { echo "pg-cluster: no cluster in $dir" >&2; return 1; }
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop >/dev/null
    fi
}

# The server of DIR started again with the same settings and port (stopped at once first when
# it still runs); the address stays the same.
restart() {
    local dir="$1" bin port
    bin="$(bindir)"
    stop_fast "$dir"
    port="$(cat "$dir/port")"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        if as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
            -o "$(server_options "$dir" "$port")" start >/dev/null; then
            return 0
        fi
        sleep 1  # the port of the stopped server may not be free yet
    done
    tail -n 20 "$dir/server.log" >&2 || true
    echo "pg-cluster: the server did not start again" >&2
    return 1
}

stop() {
    local dir="$1" bin
    bin="$(bindir)"
    if [ -f "$dir/data/postmaster.pid" ]; then
        as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$dir"
}

case "${1:-}" in
    start)
        start "$2"
        echo "export TELMORA_PG_DIR=$(cd "$2" && pwd)" >&2
        ;;
    stop) stop "$2" ;;
    stop-fast) stop_fast "$2" ;;
    restart) restart "$2" ;;
    run)
        shift
        [ "${1:-}" = "--" ] && shift
        dir="$(mktemp -d "${TMPDIR:-/tmp}/telmora-pg.XXXXXX")"
        trap 'stop "$dir"' EXIT
        TELMORA_PG_ADDRESS="$(start "$dir")"
        TELMORA_PG_DIR="$dir"
        export TELMORA_PG_ADDRESS TELMORA_PG_DIR
        echo "pg-cluster: server at $TELMORA_PG_ADDRESS" >&2
        set +e
        "$@"
        rc=$?
        set -e
        exit $rc
        ;;
    *)
        sed -n '2,17p' "$0" >&2
        exit 2
        ;;
esac
