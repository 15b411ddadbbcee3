#include "extractor/tests/scripted_vintrop_ui.h"

#include <QTest>

namespace {

const char* kindName(ScriptedVintropUi::Kind k) {
    switch (k) {
        case ScriptedVintropUi::Kind::Message:
            return "message box";
        case ScriptedVintropUi::Kind::ChooseFiles:
            return "multi-file dialog";
        case ScriptedVintropUi::Kind::ChooseFile:
            return "file dialog";
        case ScriptedVintropUi::Kind::OpenFile:
            return "open file";
    }
    return "?";
}

}  // namespace

bool ScriptedVintropUi::take(Kind kind, const QString& what, Expected& out) {
    // Only the head counts: a call whose kind is queued further back still fails, and the
    // unmatched head stays queued, so verifyDone() reports it too.
    if (queue_.isEmpty() || queue_.first().kind != kind) {
        const QString expected = queue_.isEmpty() ? QStringLiteral("nothing")
                                                  : QLatin1String(kindName(queue_.first().kind));
        // qFail records the failure but does not leave the caller, so the caller goes on and
        // answers as a cancel.
        QTest::qFail(qPrintable(QStringLiteral("unexpected %1 (%2); expected %3")
                                    .arg(QLatin1String(kindName(kind)), what, expected)),
                     __FILE__, __LINE__);
        return false;
    }
    out = queue_.takeFirst();
    return true;
}

void ScriptedVintropUi::message(const QString& text) {
    events << QStringLiteral("message: ") + text;
    messages << text;
    Expected e;
    take(Kind::Message, text, e);
}

QStringList ScriptedVintropUi::chooseFiles(const QString& caption, const QString& filter) {
    events << QStringLiteral("chooseFiles: ") + caption;
    filters << filter;
    Expected e;
    if (!take(Kind::ChooseFiles, caption, e)) return {};
    return e.answer;
}

QString ScriptedVintropUi::chooseFile(const QString& caption, const QString& filter) {
    events << QStringLiteral("chooseFile: ") + caption;
    filters << filter;
    Expected e;
    if (!take(Kind::ChooseFile, caption, e)) return {};
    // expectChooseFile("") queues an empty answer list, and value(0) then gives an empty path, the
    // cancel answer.
    return e.answer.value(0);
}

bool ScriptedVintropUi::openFile(const QString& path, const QString& workingFolder) {
    events << QStringLiteral("open: ") + path;
    opened << path;
    openedIn << workingFolder;
    Expected e;
    if (!take(Kind::OpenFile, path, e)) return false;
    return e.succeeds;
}

void ScriptedVintropUi::verifyDone() {
    if (queue_.isEmpty()) return;
    QStringList left;
    for (const Expected& e : queue_) left << QLatin1String(kindName(e.kind));
    // Clearing first means a second call does not report the same leftovers again.
    queue_.clear();
    QTest::qFail(qPrintable(QStringLiteral("announced but never made: ") + left.join(", ")),
                 __FILE__, __LINE__);
}

void ScriptedVintropUi::reset() {
    queue_.clear();
    events.clear();
    messages.clear();
    opened.clear();
    openedIn.clear();
    filters.clear();
}
