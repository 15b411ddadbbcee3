// The duplicate finder's window: proposals listed strongest first while the scan runs, Cancelar,
// the two people side by side with each field's value chosen by keyboard alone, the merge (after
// its question) and "Não são a mesma pessoa"; every control named.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "db/recordset.h"
#include "db/statement.h"
#include "dedupe/frm_duplicados.h"
#include "middle/testkit/accessibility_check.h"
#include "middle/testkit/scripted_ui.h"
#include "registry.h"

namespace {

// Test double for the window's host, recording what the window asks for and reports: `selection`
// is returned as the current selection (null means there is none), `photos` as the images folder,
// and each `registryChanged` call adds one to `changes`.
struct Host : dedupe::DedupeHost {
    const db::Recordset* selection = nullptr;
    QString photos;
    // Counted so a test can check how often the window reports a change: a confirmed merge must
    // report exactly one, and "Não são a mesma pessoa" must report none.
    int changes = 0;
    const db::Recordset* currentSelection() override { return selection; }
    QString imagesFolder() override { return photos; }
    void registryChanged() override { ++changes; }
};

// 3,000 others, and three pairs: one among the newest numbers, two among the oldest.
std::unique_ptr<db::Database> registryOfPairs(const QTemporaryDir& dir) {
    // The oldest pairs differ in case, accents and spelling. Pair 1-3 shares a date and an address
    // that differs only in case. Pair 2-4 shares the same digits written in two forms.
    QList<registry::Person> people{
        {1, "JOSÉ CARLOS SOUZA", "jc@x.com.br", "11", "98765-0001", "", QDate(1960, 1, 2), "", ""},
        {2, "ANA PAULA LIMA", "", "21", "98765-0002", "", QDate(1971, 3, 4), "", ""},
        {3, "Jose Carlos Sousa", "JC@x.com.br", "", "", "", QDate(1960, 1, 2), "", ""},
        {4, "Ana Paula de Lima", "", "", "(21) 98765-0002", "", {}, "", ""}};
    // Numbers 10 to 3009, each with its own name, so none of them pairs with anything. They lie
    // between the two ends, so the scan needs several chunks to get from the newest pair to the
    // oldest.
    for (int i = 10; i < 3010; ++i)
        people << registry::Person{
            i, QStringLiteral("PESSOA %1 SEM PAR").arg(i), "", "", "", "", {}, "", ""};
    // The newest pair: two spellings of one name and the same address. Its numbers are the
    // highest, so it is the first pair the scan can reach.
    people << registry::Person{5000,
                               "Thiago Gonçalves",
                               "tg@gmail.com",
                               "",
                               "",
                               "",
                               QDate(1990, 9, 9),
                               "",
                               ""}
           << registry::Person{5001, "TIAGO GONSSALVES", "tg@gmail.com", "", "", "", {}, "", ""};
    return registry::make(dir, people);
}

// Lists each proposal as "kept-other", read from columns 1 and 3, in the list's own order (for
// example "1-3"). Tests can then compare the order and use `indexOf` to find a proposal's row.
QStringList pairsShown(QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(1) + QLatin1Char('-') + list->topLevelItem(i)->text(3);
    return out;
}

void waitForSearch(dedupe::frmDuplicados& w) {
    // Polls until the scan ends, turning the event loop between checks so its chunks keep running.
    // The test fails if the scan is still going after 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!w.searching(), 30000);
}

}  // namespace

class TestDedupeWindow : public QObject {
    Q_OBJECT
  private slots:
    void proposalsComeStrongestFirstWhileTheScanRuns() {
        QTemporaryDir dir;
        auto d = registryOfPairs(dir);
        ui::ScriptedUi ui;
        Host host;
        dedupe::frmDuplicados w(*d, ui, host, theme::Cores{});
        w.show();
        auto* list = w.findChild<QTreeWidget*>("lstPropostas");
        w.findChild<QPushButton*>("cmdProcurar")->click();
        // A click starts the scan at once and disables Procurar until it ends.
        QVERIFY(w.searching());
        QVERIFY(!w.findChild<QPushButton*>("cmdProcurar")->isEnabled());
        // The newest numbers come first: their pair is listed before the scan ends.
        // One turn of the event loop at a time: each reads one chunk.
        for (int turns = 0; list->topLevelItemCount() == 0 && w.searching() && turns < 1000;
             ++turns)
            QCoreApplication::processEvents();
        // The loop stops at the first proposal. Because the scan is still running here, that
        // proposal was listed before the scan finished.
        QVERIFY(w.searching());
        // Only the newest pair can be listed this early.
        QCOMPARE(pairsShown(list), QStringList{"5000-5001"});
        waitForSearch(w);
        QCOMPARE(list->topLevelItemCount(), 3);
        // Column 0 holds a number that never grows down the list. With three rows, row 0 ≥ row 1 ≥
        // row 2.
        for (int i = 1; i < 3; ++i)
            QVERIFY(list->topLevelItem(i - 1)->text(0).toInt() >=
                    list->topLevelItem(i)->text(0).toInt());
        QVERIFY(list->topLevelItem(0)->text(5).contains("mesmo"));
        // When the scan ends, the bar reads 100 and the status counts the proposals.
        QCOMPARE(w.findChild<QProgressBar*>("prgBusca")->value(), 100);
        QVERIFY(w.findChild<QLabel*>("lblSituacao")->text().contains("3 propostas"));
        ui.verifyDone();
    }

    void cancelStopsTheScan() {
        QTemporaryDir dir;
        auto d = registryOfPairs(dir);
        ui::ScriptedUi ui;
        Host host;
        dedupe::frmDuplicados w(*d, ui, host, theme::Cores{});
        // Starts the scan without showing the window or turning the event loop, so Cancelar
        // arrives before most chunks can run.
        w.startSearch();
        w.findChild<QPushButton*>("cmdCancelar")->click();
        QVERIFY(!w.searching());
        QVERIFY(w.findChild<QLabel*>("lblSituacao")->text().contains("cancelada"));
        // Lets any chunk still pending run. If the cancel did not hold, proposals from later
        // chunks would show up in the count below.
        QTest::qWait(50);
        // At most one proposal: the newest pair may already have been listed before the cancel.
        QVERIFY(w.findChild<QTreeWidget*>("lstPropostas")->topLevelItemCount() <= 1);
        QVERIFY(w.findChild<QPushButton*>("cmdProcurar")->isEnabled());
    }

    // Keyboard alone: the list, the comparison's row, the value chosen, the merge confirmed.
    void chooseAndMergeByKeyboard() {
        QTemporaryDir dir;
        auto d = registryOfPairs(dir);
        ui::ScriptedUi ui;
        ui.setNow(QDateTime(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC));
        Host host;
        dedupe::frmDuplicados w(*d, ui, host, theme::Cores{});
        w.show();
        // Key clicks go to the focused widget, so the window must be active first.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.startSearch();
        waitForSearch(w);
        auto* list = w.findChild<QTreeWidget*>("lstPropostas");
        // The row is looked up by its text because rows are ordered by strength, not by number.
        const int row = int(pairsShown(list).indexOf("1-3"));
        QVERIFY(row >= 0);
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));
        // Each Down moves the current row, and the current row is the proposal shown. Reaching row
        // `row` shows person 1 as kept and person 3 as the other.
        for (int i = 0; i < row; ++i) QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(w.keptNumber(), 1);
        QCOMPARE(w.otherNumber(), 3);
        // Grid columns: the field, the kept person's value, the other person's value, and whose
        // value is taken.
        auto* grid = w.findChild<QTableWidget*>("grdComparar");
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("nome"));
        QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("JOSÉ CARLOS SOUZA"));
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("Jose Carlos Sousa"));
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("da pessoa que fica"));
        // Alt+L reaches the comparison, Alt+V the choice of its current row (the name).
        QTest::keyClick(&w, Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(&w, Qt::Key_V, Qt::AltModifier);
        auto* combo = w.findChild<QComboBox*>("cboFicarCom");
        QCOMPARE(QApplication::focusWidget(), combo);
        // Down in the combo switches row 0 (the name) to the other person's value, and the grid's
        // fourth column follows.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(w.choice(0), dedupe::Take::Other);
        QCOMPARE(grid->item(0, 3)->text(), QStringLiteral("da outra pessoa"));

        // Answering No must leave both people in place, which the count of 2 below checks.
        ui.expectMessage(QStringLiteral("Unir a pessoa 3 à pessoa 1?"), ui::Answer::No);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        QTest::qWait(300);  // a button's mnemonic clicks it as animated, a moment later
        QCOMPARE(db::scalar(*d, "select count(*) from CLIENTES where numero in (1, 3)").toInt(), 2);
        ui.expectMessage(QStringLiteral("Unir a pessoa 3 à pessoa 1?"), ui::Answer::Yes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
        QTest::qWait(300);  // a button's mnemonic clicks it as animated, a moment later
        ui.verifyDone();
        // After Yes, person 3 is gone and person 1 keeps the name chosen from person 3.
        QCOMPARE(db::scalar(*d, "select count(*) from CLIENTES where numero=3").toInt(), 0);
        QCOMPARE(db::scalar(*d, "select nome from CLIENTES where numero=1").toString(),
                 QStringLiteral("Jose Carlos Sousa"));
        QCOMPARE(host.changes, 1);
        // The merged proposal leaves the list, and the other two stay.
        QVERIFY(!pairsShown(list).contains("1-3"));
        QCOMPARE(list->topLevelItemCount(), 2);
    }

    void notTheSamePersonIsRemembered() {
        QTemporaryDir dir;
        auto d = registryOfPairs(dir);
        ui::ScriptedUi ui;
        Host host;
        dedupe::frmDuplicados w(*d, ui, host, theme::Cores{});
        w.startSearch();
        waitForSearch(w);
        auto* list = w.findChild<QTreeWidget*>("lstPropostas");
        // Shows pair 2-4 by its row, then swaps it so that 4 is the person kept.
        w.showProposal(int(pairsShown(list).indexOf("2-4")));
        w.swapKept();
        QCOMPARE(w.keptNumber(), 4);
        // Deletes no one: both rows are still counted below. The answer is remembered, because the
        // new search below does not list 2-4 again.
        w.findChild<QPushButton*>("cmdNaoSao")->click();
        QVERIFY(!pairsShown(list).contains("2-4"));
        QCOMPARE(db::scalar(*d, "select count(*) from CLIENTES where numero in (2, 4)").toInt(), 2);
        w.startSearch();
        waitForSearch(w);
        QCOMPARE(list->topLevelItemCount(), 2);
        QVERIFY(!pairsShown(list).contains("2-4"));
        QCOMPARE(host.changes, 0);
    }

    void withinTheSelection() {
        QTemporaryDir dir;
        auto d = registryOfPairs(dir);
        ui::ScriptedUi ui;
        Host host;
        dedupe::frmDuplicados w(*d, ui, host, theme::Cores{});
        // Index 1 of the scope combo limits the search to the host's current selection.
        w.findChild<QComboBox*>("cboEscopo")->setCurrentIndex(1);
        // The host has no selection yet, so the search does not start and this message is expected
        // instead.
        ui.expectMessage(QStringLiteral("Não há uma seleção atual"));
        w.startSearch();
        QVERIFY(!w.searching());
        // Numbers below 100 take in 1-4 and 10-99 but leave out 5000 and 5001. Only the two oldest
        // pairs remain, and 1-3 is listed first.
        auto selection = d->openRecordset("select * from CLIENTES where numero < 100",
                                          db::RecordsetType::Dynaset);
        host.selection = selection.get();
        w.startSearch();
        waitForSearch(w);
        QCOMPARE(pairsShown(w.findChild<QTreeWidget*>("lstPropostas")),
                 (QStringList{"1-3", "2-4"}));
        ui.verifyDone();
    }

    void everyControlIsNamed() {
        QTemporaryDir dir;
        auto d = registryOfPairs(dir);
        ui::ScriptedUi ui;
        Host host;
        dedupe::frmDuplicados w(*d, ui, host, theme::Cores{});
        w.show();
        w.startSearch();
        waitForSearch(w);
        QCOMPARE(a11y::problems(&w), QStringList());
        // A label with a mnemonic must have a buddy, or its Alt key would reach no control. A
        // failure names the label.
        for (QLabel* l : w.findChildren<QLabel*>())
            if (l->text().contains('&')) QVERIFY2(l->buddy(), qPrintable(l->objectName()));
    }
};

QTEST_MAIN(TestDedupeWindow)
#include "tst_dedupe_window.moc"
