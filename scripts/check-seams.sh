#!/usr/bin/env bash
# Two rules a compiler does not check:
# 1. Dialogs, the desktop shell, program starts, the clock, sleeps and the busy pointer are
#    reached only through the UI seams: middle/ui for Telmora, dialer_ui for Zoridova,
#    vintrop_ui for Vintrop.
# 2. Includes point down the layers only (see the README's layout table); a window never
#    includes another window; tests may also include the test kits.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null; }
middle="middle/ui middle/theme middle/frame middle/selection middle/print middle/keyring"  # what programs link of the middle
windows="people startup reference selection output batch mail photoedit panel"
folders="ground db middle $windows shell dialer extractor tools permuto"

pattern='QMessageBox|QFileDialog|QDesktopServices|QPrintDialog|QDateTime::currentDateTime|QInputDialog|QColorDialog|QFontDialog|QProcess|QDate::currentDate|QTime::currentTime|msleep|usleep|sleep_for|QThread::sleep|OverrideCursor'
hits=$(sources $folders | grep -v '/tests/' | grep -v '^middle/ui/' | grep -v '^middle/testkit/' \
       | grep -v '^dialer/dialer_ui\.' | grep -v '^extractor/vintrop_ui\.' \
       | xargs grep -nE "$pattern" 2>/dev/null || true)
if [ -n "$hits" ]; then
    echo "Raw dialogs, programs, clock, sleeps or busy pointer outside the UI seams:"
    echo "$hits"
    status=1
fi

# The layer of a folder: what it may include besides itself.
allowed() {
    case "$1" in
        ground/*) echo "ground" ;;
        db) echo "ground" ;;
        middle/testkit) echo "ground db $middle" ;;
        middle/*) echo "ground db $middle" ;;
        shell) echo "ground db middle $windows shell" ;;
        dialer) echo "ground/codec" ;;
        extractor) echo "ground/codec ground/text_rules middle/theme" ;;
        tools) echo "ground db middle/frame middle/keyring" ;;
        permuto) echo "ground db middle" ;;
        *) echo "ground db $middle" ;;  # a window
    esac
}
for file in $(sources $folders); do
    top=${file%%/*}
    case "$top" in ground|middle) own=$(echo "$file" | cut -d/ -f1-2) ;; *) own=$top ;; esac
    ok="$own $(allowed "$own")"
    case "$file" in */tests/*) ok="$ok middle/testkit shell/testkit" ;; esac
    while IFS= read -r inc; do
        [ -z "$inc" ] && continue
        target=${inc#*\"}
        target=${target%%\"*}
        case "$target" in */*) ;; *) continue ;; esac  # generated .moc and system headers
        good=0
        for p in $ok; do
            case "$target" in "$p"/*) good=1; break ;; esac
        done
        if [ $good -eq 0 ]; then
            echo "$file includes $target, which is not below it"
            status=1
        fi
    done < <(grep -h '^#include "' "$file" || true)
done
exit $status
