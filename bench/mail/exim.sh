#!/usr/bin/env bash
# Starts Exim (Debian's exim4-daemon-light) on loopback for bench_mail, with a configuration of
# its own in a temporary folder: every recipient accepted, every message thrown away once
# received (a "blackhole" router), at most 100 messages per connection. Prints the port and
# the process id; stop it with "kill PID".
#   bench/mail/exim.sh [PORT]        (default 2525)
#   TELMORA_BENCH_SMTP_PORT=2525 build/bench_mail --benchmark_filter=Exim
set -euo pipefail
port=${1:-2525}
exim=$(command -v exim4 || command -v exim || true)
if [ -z "$exim" ]; then
    echo "Exim is not installed (apt-get install exim4-daemon-light)" >&2
    exit 1
fi
dir=$(mktemp -d /tmp/telmora-exim.XXXXXX)
mkdir -p "$dir/spool" "$dir/log"
cat > "$dir/exim.conf" <<CONF
primary_hostname = bench.telmora.test
spool_directory = $dir/spool
log_file_path = $dir/log/%slog
pid_file_path = $dir/exim.pid
daemon_smtp_ports = $port
local_interfaces = 127.0.0.1
smtp_accept_max_per_connection = 100
smtp_accept_queue_per_connection = 0
smtp_accept_max = 20
host_lookup =
rfc1413_hosts =
acl_smtp_rcpt = accept_all
begin acl
accept_all:
  accept
begin routers
discard:
  driver = redirect
  data = :blackhole:
begin transports
CONF
chmod 755 "$dir"
chmod 644 "$dir/exim.conf"
# Exim writes its spool and log as its own user.
user=$(id -un Debian-exim 2>/dev/null || echo root)
chown "$user" "$dir/spool" "$dir/log"
chmod 777 "$dir"
"$exim" -C "$dir/exim.conf" -bd -q1h
for _ in $(seq 50); do
    [ -s "$dir/exim.pid" ] && break
    sleep 0.1
done
echo "port $port pid $(cat "$dir/exim.pid") folder $dir"
