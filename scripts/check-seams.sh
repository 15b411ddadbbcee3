#!/usr/bin/env bash
# Dialogs, the desktop shell and the clock are reached only through the UI seams: app/ui for
# Telmora, dialer_ui for Zoridova, vintrop_ui for Vintrop.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='QMessageBox|QFileDialog|QDesktopServices|QPrintDialog|QDateTime::currentDateTime|QInputDialog|QColorDialog|QFontDialog'
hits=$(grep -rnE "$pattern" --include='*.cpp' --include='*.h' \
           app db people reference selection output batch mail photoedit tools dialer extractor 2>/dev/null \
       | grep -v '^app/ui/' | grep -v '^dialer/dialer_ui\.' | grep -v '^extractor/vintrop_ui\.' \
       | grep -v '/tests/' || true)
if [ -n "$hits" ]; then
    echo "Raw dialogs or clock outside the UI seams:"
    echo "$hits"
    exit 1
fi
