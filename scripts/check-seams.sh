#!/usr/bin/env bash
# Rules a compiler does not check:
# 1. Dialogs, the desktop shell, program starts, the clock, sleeps and the busy pointer are
#    reached only through the UI seams: middle/ui for Telmora, dialer_ui for Zoridova,
#    vintrop_ui for Vintrop.
# 2. Includes point down the layers only (see the README's layout table); a window never
#    includes another window; tests may also include the test kits.
# 3. An engine (the sources of a library named telmora_*_engine) includes no widget header.
# 4. No widget is looked up by its object name (findChild/findChildren with a name, control<)
#    outside tests, test kits and bench/: windows and wire files hold typed members.
# 5. A window file (one that includes a widget header) holds no SQL statement: its engine does.
# 6. db/ chooses its engine once, when a database opens: SQLite's and libpq's calls and the
#    dialect's targets appear only in the two backends' files (sqlite_*, pg_*), the engine's guard
#    and marks upkeep of a file (guard.*, marks.*), and the dialect that translates for a target.
# 7. Values are bound to the program's statements (db/statement.h), never spliced into their text
#    with the dialect's quoting: outside db/, sqlText() is for the statements the filter window
#    shows and saves as text. The files listed are the ones still to be given bound values.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null; }
middle="middle/ui middle/theme middle/frame middle/selection middle/print middle/keyring"  # what programs link of the middle
windows="people startup reference selection output batch mail photoedit panel dedupe history"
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
        tools) echo "ground db middle/frame middle/keyring dedupe" ;;  # duplicados: the finder's engine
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
# Widget headers: Qt Widgets' classes (and Qt Charts', drawn as widgets).
widget_headers='^#include <(QtWidgets/|QtCharts/)?Q(Widget|Dialog|DialogButtonBox|MainWindow|Application|LineEdit|PlainTextEdit|TextEdit|Label|PushButton|ToolButton|AbstractButton|RadioButton|CheckBox|ComboBox|ListWidget|ListView|TableView|TableWidget|TreeView|TreeWidget|HeaderView|AbstractItemView|GroupBox|Frame|ScrollArea|AbstractSpinBox|SpinBox|DoubleSpinBox|DateEdit|ToolBar|MenuBar|Menu|StatusBar|BoxLayout|HBoxLayout|VBoxLayout|GridLayout|FormLayout|StackedWidget|StackedLayout|TabWidget|Splitter|ProgressBar|Slider|ButtonGroup|Completer|Style|StyleOption[A-Za-z]*|GraphicsView|GraphicsScene|ChartView|VideoWidget|SizeGrip|Shortcut|Wizard|MessageBox|FileDialog|InputDialog|ColorDialog|FontDialog)>'

# 3. The engines' sources, as their folders' CMakeLists name them.
engine_sources() {
    for list in $(find $windows middle -name CMakeLists.txt -not -path '*/tests/*'); do
        dir=$(dirname "$list")
        tr '\n' ' ' < "$list" | grep -oE 'add_library\(telmora_[a-z_]*_engine [^)]*\)' |
            tr ' )' '\n\n' | grep -E '\.(cpp|h)$' | sed "s|^|$dir/|" || true
    done
}
for file in $(engine_sources | sort -u); do
    for f in "$file" "${file%.cpp}.h"; do
        [ -f "$f" ] || continue
        if hits=$(grep -nE "$widget_headers" "$f"); then
            echo "$f is an engine file and includes a widget header:"
            echo "$hits"
            status=1
        fi
    done
done

# 4. Look-ups by object name. A walk over every child of a kind (findChildren<T*>()) is no
# look-up by name.
lookup='findChild(ren)?<[^>]*>\(([^)]|$)|\bcontrol<'
for file in $(sources $folders | grep -v '/tests/' | grep -v '^middle/testkit/' | grep -v '^shell/testkit/'); do
    if hits=$(grep -nE "$lookup" "$file"); then
        echo "$file looks a widget up by its object name:"
        echo "$hits"
        status=1
    fi
done

# 5. SQL in window files: a text beginning with a statement's first words (select then a column
# list or a star, insert into, update ... set, delete from).
sql='"[[:space:]]*([Ss][Ee][Ll][Ee][Cc][Tt][[:space:]]+(\*|[Dd][Ii][Ss][Tt][Ii][Nn][Cc][Tt]|[A-Za-z_]+[[:space:]]*[(,]|[A-Za-z_.]+[[:space:]]+[Ff][Rr][Oo][Mm][[:space:]])|[Ii][Nn][Ss][Ee][Rr][Tt][[:space:]]+([Oo][Rr][[:space:]]+[A-Za-z]+[[:space:]]+)?[Ii][Nn][Tt][Oo][[:space:]]|[Uu][Pp][Dd][Aa][Tt][Ee][[:space:]]+[A-Za-z_.]+[[:space:]]+[Ss][Ee][Tt][[:space:]]|[Dd][Ee][Ll][Ee][Tt][Ee][[:space:]]+(\*[[:space:]]+)?[Ff][Rr][Oo][Mm][[:space:]])'
for file in $(sources $windows shell | grep -v '/tests/' | grep -v '^shell/testkit/'); do
    grep -qE "$widget_headers" "$file" || continue
    if hits=$(grep -nE "$sql" "$file"); then
        echo "$file is a window file and holds SQL:"
        echo "$hits"
        status=1
    fi
done
# 6. Engine calls outside the backends.
engine_call='sqlite3_|\bPQ[a-z]+\(|Target::(Postgres|SQLite)'
for file in $(sources db | grep -v '/tests/'); do
    case "$file" in
        db/sqlite_* | db/pg_* | db/guard.* | db/marks.* | db/dialect* | db/semijoin.*) continue ;;
        db/journal_file* | db/journal_server.*) continue ;;  # the journal of each backend
    esac
    if hits=$(grep -nE "$engine_call" "$file"); then
        echo "$file chooses or calls an engine outside the backends:"
        echo "$hits"
        status=1
    fi
done

# 7. Values spliced into statements outside db/.
# people/person.cpp: the person search builds a find criterion of the dialect (a cursor's find
# takes text, and a start-of-text criterion is answered from an index by its literal).
splice_allowed="selection/filter.cpp selection/marking.cpp panel/panel_engine.cpp people/person.cpp"
for file in $(sources $folders | grep -v '/tests/' | grep -v 'testkit/' | grep -v '^db/' | grep -v '/fuzz/'); do
    case " $splice_allowed " in *" $file "*) continue ;; esac
    if hits=$(grep -nE '\bsqlText\(' "$file"); then
        echo "$file splices a value into a statement (bind it: db/statement.h):"
        echo "$hits"
        status=1
    fi
done
exit $status
