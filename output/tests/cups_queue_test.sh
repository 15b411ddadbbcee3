#!/usr/bin/env bash
# Prints through real CUPS queues: installs cups and cups-pdf when missing (as root), starts a
# private cupsd on a socket of its own (the machine's printers are left alone), adds two PDF
# queues (one whose PPD, like a real printer's, cannot print the paper's edges: 6,35 mm left and
# right, 12,7 mm top and bottom), runs the test program against them, and stops that cupsd again.
# Usage: cups_queue_test.sh TEST_PROGRAM. Exit 77 (skipped) when it cannot set the queue up.
set -uo pipefail
program=$1
if ! command -v cupsd >/dev/null || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
    [ "$(id -u)" = 0 ] || { echo "cups and printer-driver-cups-pdf are not installed"; exit 77; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        cups-daemon cups-client printer-driver-cups-pdf >/dev/null || exit 77
fi
[ "$(id -u)" = 0 ] || { echo "the PDF backend needs root"; exit 77; }
dir=$(mktemp -d)
chmod 755 "$dir"  # the filters run as an unprivileged user
mkdir -p "$dir"/etc/ppd "$dir"/spool "$dir"/tmp "$dir"/cache "$dir"/state
chmod 777 "$dir"/tmp
cat > "$dir"/cups-files.conf <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/error_log
AccessLog $dir/access_log
PageLog $dir/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
Sandboxing Relaxed
CONF
cat > "$dir"/cupsd.conf <<CONF
Listen $dir/cups.sock
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cupsd -f -c "$dir"/cupsd.conf -s "$dir"/cups-files.conf >"$dir"/cupsd.out 2>&1 &
cupsd_pid=$!
trap 'kill "$cupsd_pid" 2>/dev/null; wait "$cupsd_pid" 2>/dev/null; rm -rf "$dir"' EXIT
export CUPS_SERVER="$dir/cups.sock"
for _ in $(seq 50); do [ -S "$CUPS_SERVER" ] && break; sleep 0.1; done
lpadmin -p TelmoraPDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
    -o pdftops-renderer-default=pdftocairo 2>/dev/null \
    || { cat "$dir"/cupsd.out; exit 77; }
# The same driver with margins: HWMargins left bottom right top, and each page's printable area.
sed -e 's/^\*HWMargins:.*/*HWMargins: 18 36 18 36/' \
    -e 's|^\*ImageableArea A4/A4:.*|*ImageableArea A4/A4: "18 36 577 806"|' \
    -e 's|^\*ImageableArea Letter/US Letter:.*|*ImageableArea Letter/US Letter: "18 36 594 756"|' \
    /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$dir"/margens.ppd
lpadmin -p TelmoraPDFMargens -E -v cups-pdf:/ -P "$dir"/margens.ppd \
    -o pdftops-renderer-default=pdftocairo 2>/dev/null \
    || { cat "$dir"/cupsd.out; exit 77; }
# cups-pdf writes into the PDF folder of the job's owner.
out=$(grep -E '^Out ' /etc/cups/cups-pdf.conf | awk '{print $2}')
out=${out//\$\{HOME\}/$(getent passwd "$(id -un)" | cut -d: -f6)}
mkdir -p "$out"
TELMORA_CUPS_QUEUE=TelmoraPDF TELMORA_CUPS_MARGINS_QUEUE=TelmoraPDFMargens TELMORA_CUPS_OUT="$out" \
    QT_QPA_PLATFORM=offscreen "$program"
