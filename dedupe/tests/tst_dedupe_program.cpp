// The duplicate finder in the running program: opened from the Options menu, a pair merged
// while the removed person is the one on screen (the screen then shows the kept one, the
// counter one less), and the merge undone from the journal.
#include <QAction>
#include <QTreeWidget>

#include "db/journal.h"
#include "db/statement.h"
#include "dedupe/frm_duplicados.h"
#include "middle/theme/focus_style.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

class TestDedupeProgram : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { theme::useFocusStyle(); }

    void mergeFromTheMenu() {
        Screen s({Row(1, QStringLiteral("MARIA SOUZA"), QStringLiteral(",email='maria@x.com.br'")),
                  Row(2, QStringLiteral("Maria Sousa"), QStringLiteral(",email='MARIA@x.com.br'")),
                  Row(3, QStringLiteral("PEDRO LIMA"), QString())},
                 {});
        QCOMPARE(s.rs()->value(QStringLiteral("numero")).toInt(), 1);  // on screen: to be removed
        s.ui.expectModal(
            [&](QDialog& d) -> int {
                auto& w = static_cast<dedupe::frmDuplicados&>(d);
                w.startSearch();
                while (w.searching()) QCoreApplication::processEvents();
                auto* list = w.findChild<QTreeWidget*>(QStringLiteral("lstPropostas"));
                if (list->topLevelItemCount() != 1) return int(QDialog::Rejected);
                w.showProposal(0);
                w.swapKept();
                s.ui.expectMessage(QStringLiteral("Unir a pessoa 1 à pessoa 2?"), ui::Answer::Yes);
                w.mergeShown();
                return int(QDialog::Rejected);
            },
            QStringLiteral("frmDuplicados"));
        s.w->findChild<QAction*>(QStringLiteral("mnu_opc_duplicados"))->trigger();
        s.ui.verifyDone();
        QCOMPARE(db::scalar(*s.db(), QStringLiteral("select count(*) from CLIENTES")).toInt(), 2);
        QCOMPARE(s.rs()->recordCount(), 2);
        QCOMPARE(s.text("txtNome"), QStringLiteral("Maria Sousa"));
        // One operation, undone with both back.
        const auto ops = db::journal::operations(*s.db(), 1);
        QCOMPARE(ops.first().kind, db::operation::kMerge);
        db::journal::undo(*s.db(), ops.first().id);
        QCOMPARE(db::scalar(*s.db(), QStringLiteral("select count(*) from CLIENTES")).toInt(), 3);
    }
};

QTEST_MAIN(TestDedupeProgram)
#include "tst_dedupe_program.moc"
