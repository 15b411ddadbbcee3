// Pictures of the duplicate finder's window on a demo with copies (run under xvfb-run):
//   dedupe_shots DEMO.dbk FOLDER
// writes FOLDER/duplicados_lista.png (the proposals while the scan runs) and
// FOLDER/duplicados_lado_a_lado.png (a pair side by side, a value chosen from the other person).
// The demo is copied first and the copy removed at the end.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "bench/common/silent_ui.h"
#include "dedupe/frm_duplicados.h"

namespace {

struct Host : dedupe::DedupeHost {
    const db::Recordset* currentSelection() override { return nullptr; }
    QString imagesFolder() override { return {}; }
    void registryChanged() override {}
};

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("demo.dbk"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), copy)) return 1;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    auto db = db::Database::open(copy);
    bench::SilentUi ui;
    Host host;
    dedupe::frmDuplicados w(*db, ui, host, theme::Cores{});
    w.resize(1100, 720);
    w.show();
    settle(300);
    w.startSearch();
    auto* list = w.findChild<QTreeWidget*>(QStringLiteral("lstPropostas"));
    while (w.searching() && list->topLevelItemCount() < 25) QApplication::processEvents();
    settle(100);
    w.grab().save(folder + QStringLiteral("/duplicados_lista.png"));
    while (w.searching()) QApplication::processEvents();
    // A pair whose names differ in several ways.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QString reasons = list->topLevelItem(i)->text(5);
        if (reasons.contains(QStringLiteral("/")) && reasons.contains(QStringLiteral("ordem"))) {
            w.showProposal(i);
            list->scrollToItem(list->topLevelItem(i));
            break;
        }
    }
    w.setChoice(0, dedupe::Take::Other);
    w.setChoice(12, dedupe::Take::Both);
    w.findChild<QTableWidget*>(QStringLiteral("grdComparar"))->setCurrentCell(0, 0);
    settle(300);
    w.grab().save(folder + QStringLiteral("/duplicados_lado_a_lado.png"));
    return 0;
}
