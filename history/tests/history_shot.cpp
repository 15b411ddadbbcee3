// Not a test: opens "Histórico da Pessoa" and "Desfazer Operações" in the real program on a small
// registry with a few operations and saves a picture of each (run under xvfb-run; pictures go to
// the folder given as the first argument).
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTreeWidget>

#include "db/journal.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;

namespace {

// Shows the dialog and runs ten passes of the event loop so layout and painting settle before
// grab() renders it into the saved picture; it is a fixed count, not a wait for any signal.
void shot(QDialog& d, const QString& file) {
    d.show();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    d.grab().save(file);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Pictures go to the first argument's folder, else the current one.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QList<Row> rows;
    const char* names[] = {"ANA PAULA SOUZA", "BRUNO LIMA",   "CARLA DIAS",
                           "DANIEL ROCHA",    "ELISA MORAES", "FÁBIO ARAÚJO"};
    // Six people numbered 1 to 6, each with the same city and a street numbered 10 to 15.
    for (int i = 0; i < 6; ++i)
        rows << Row(i + 1, QString::fromUtf8(names[i]),
                    QStringLiteral(",cidade='RECIFE',rua='DAS FLORES, %1'").arg(10 + i));
    // People 1 and 2 in group 1, 3 in group 2, 4 in group 3; 5 and 6 in none.
    person_test::Screen s(rows, {QStringLiteral("insert into CLIENTES_GRUPOS "
                                                "(numero_cliente,numero_grupo) values "
                                                "(1,1),(2,1),(3,2),(4,3)")});
    db::Database& d = *s.db();
    // Every operation below is journaled under this user name.
    db::Operation::setUser(QStringLiteral("SECRETARIA"));
    {
        // Four operations, each a block around its own statements: a save of person 1, a batch
        // regroup, a batch deletion of people 5 and 6, and another save of person 1.
        db::Operation op(d, db::operation::kSave, QStringLiteral("Pessoa 1"));
        d.execute(QStringLiteral(
            "update CLIENTES set rua='DO SOL, 200', cidade='OLINDA' where numero=1"));
    }
    {
        db::Operation op(d, db::operation::kBatch, QStringLiteral("Troca de grupo (1 para 3)"));
        d.execute(QStringLiteral("update CLIENTES_GRUPOS set numero_grupo=3 where numero_grupo=1"));
    }
    {
        db::Operation op(d, db::operation::kBatch, QStringLiteral("Exclusão das marcadas"));
        d.execute(QStringLiteral("delete from CLIENTES_GRUPOS where numero_cliente in (5,6)"));
        d.execute(QStringLiteral("delete from CLIENTES where numero in (5,6)"));
    }
    {
        db::Operation op(d, db::operation::kSave, QStringLiteral("Pessoa 1"));
        d.execute(QStringLiteral("update CLIENTES set email='ana@provedor.com.br' where numero=1"));
    }
    // The handler is registered before the menu action is triggered, because the dialog that
    // action opens is modal.
    s.ui.expectModal([&](QDialog& dlg) {
        shot(dlg, out + QStringLiteral("/historico.png"));
        return int(QDialog::Accepted);
    });
    s.w->findChild<QAction*>(QStringLiteral("mnu_opc_historico"))->trigger();
    s.ui.expectModal([&](QDialog& dlg) {
        auto* list = dlg.findChild<QTreeWidget*>(QStringLiteral("lstOperacoes"));
        // Selects the third listed operation, so the picture shows a selected row.
        list->setCurrentItem(list->topLevelItem(2));
        shot(dlg, out + QStringLiteral("/desfazer.png"));
        return int(QDialog::Accepted);
    });
    s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_desfazer"))->trigger();
    s.ui.verifyDone();
    return 0;
}
