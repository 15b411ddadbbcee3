// The history windows in the running program: "Histórico da Pessoa" (Ctrl+H) lists the shown
// person's changes and puts a field's earlier value back with the keyboard alone, the screen
// showing it at once; "Desfazer Operações" lists the last operations, the people changed later,
// and undoes the chosen one (or stops when cancelled); every control is named.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include "db/journal.h"
#include "db/statement.h"
#include "ground/settings/settings.h"
#include "history/frm_desfazer.h"
#include "history/frm_historico.h"
#include "history/journal_keeper.h"
#include "history/kept_photos.h"
#include "middle/testkit/accessibility_check.h"
#include "middle/theme/focus_style.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {

// Three people numbered 1 to 3, each given a city through the third argument. ANA and BIA share
// RECIFE and CAIO has NATAL, so an undo that puts cities back can be told apart from one that
// leaves them all OLINDA.
QList<Row> rows() {
    return {Row(1, QStringLiteral("ANA"), QStringLiteral(",cidade='RECIFE'")),
            Row(2, QStringLiteral("BIA"), QStringLiteral(",cidade='RECIFE'")),
            Row(3, QStringLiteral("CAIO"), QStringLiteral(",cidade='NATAL'"))};
}

// Collects column c of every top-level item in list order, so a test can compare a whole column at
// once or take mid(), first() or last() of it. Child items are not read. An empty list gives an
// empty result, and first() or last() on that result would not be valid.
QStringList column(QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) out << list->topLevelItem(i)->text(c);
    return out;
}

// A batch of its own: everybody moved to Olinda, then BIA's e-mail changed by another operation.
qint64 moveEverybody(Screen& s) {
    // Filled inside the block below, so that the operation's id can be read while the operation
    // still exists.
    qint64 op = 0;
    {
        // The braces end this operation before the e-mail update runs. That update is therefore
        // journaled as its own later operation, which the undo window lists as op + 1, above the
        // batch.
        db::Operation named(*s.db(), db::operation::kBatch, QStringLiteral("Mudança de cidade"));
        s.db()->execute(QStringLiteral("update CLIENTES set cidade='OLINDA'"));
        op = named.id();
    }
    // BIA is the only person changed after the batch. This is what makes her the single entry of
    // lstConflitos, shown as "2 - BIA".
    s.db()->execute(QStringLiteral("update CLIENTES set email='bia@x.com.br' where numero=2"));
    return op;
}

// Every row of the journaled tables, as text, in a stable order.
QStringList dump(Screen& s) {
    // Each table is read with a fixed ORDER BY. Two dumps of an unchanged database then compare
    // equal element by element, and any row that is added, removed or altered makes them differ.
    QStringList rows;
    for (const QString& sql :
         {QStringLiteral("select * from CLIENTES order by numero"),
          QStringLiteral("select * from CLIENTES_GRUPOS order by numero_cliente, numero_grupo"),
          QStringLiteral("select * from OCORRENCIAS order by numero_cliente, numero_ocorrencia")}) {
        db::Statement q(*s.db(), sql);
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i) row << q.text(i);
            // One string per row, with the row's columns as text joined by '|'. Rows from all
            // three tables go into the same list in the order of the queries.
            rows << row.join(QLatin1Char('|'));
        }
    }
    return rows;
}

}  // namespace

// Each private slot builds its own Screen over the three rows and drives real dialogs through the
// ui expectations. The problems field carries accessibility findings out of a dialog callback, so
// they can be compared after the dialog has closed.
class TestHistoryWindow : public QObject {
    Q_OBJECT

    static void openUndo(Screen& s, const std::function<void(history::frmDesfazer&)>& work) {
        // Registered before the trigger below, because the modal dialog runs its own event loop
        // and the callback runs inside it. The static_cast relies on the dialog named frmDesfazer
        // being a history::frmDesfazer. The dialog always ends as Accepted.
        s.ui.expectModal(
            [&](QDialog& d) {
                work(static_cast<history::frmDesfazer&>(d));
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmDesfazer"));
        // findChild returns null if no action has this name, so a renamed menu entry crashes the
        // test here rather than failing a check.
        s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_desfazer"))->trigger();
        // Fails if the expected dialog or any queued message never appeared.
        s.ui.verifyDone();
    }

  private slots:
    // Runs once, before any test builds a window, so every dialog checked by a11y::problems is
    // built under the focus style.
    void initTestCase() { theme::useFocusStyle(); }

    // Ctrl+H on ANA: her changes newest first; Enter on the city's earlier value, Yes, and the
    // value is back in the registry and on the screen, itself a new change of the list.
    void personHistoryPutsAFieldBack() {
        // The screen opens on person 1, and Ctrl+H works on the person being shown. The check on
        // the next line makes sure that person is ANA.
        Screen s(rows());
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
        s.db()->execute(QStringLiteral("update CLIENTES set cidade='OLINDA' where numero=1"));
        s.db()->execute(QStringLiteral("update CLIENTES set cidade='NATAL' where numero=1"));
        s.db()->execute(QStringLiteral("update CLIENTES set cidade='CRATO' where numero=2"));
        auto work = [&](QDialog& d) {
            auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstMudancas"));
            QVERIFY(d.windowTitle().contains(QStringLiteral("ANA")));
            // Newest first: row 0 is OLINDA→NATAL and row 1 is RECIFE→OLINDA. Column 5 holds the
            // old value, column 6 the new value and column 4 the field.
            QCOMPARE(column(list, 5).mid(0, 2),
                     (QStringList{QStringLiteral("OLINDA"), QStringLiteral("RECIFE")}));
            QCOMPARE(column(list, 6).mid(0, 2),
                     (QStringList{QStringLiteral("NATAL"), QStringLiteral("OLINDA")}));
            QCOMPARE(column(list, 4).mid(0, 2),
                     (QStringList{QStringLiteral("cidade"), QStringLiteral("cidade")}));
            QVERIFY(!column(list, 1).first().isEmpty());
            // The person's insertion is listed last and cannot be put back.
            QVERIFY(column(list, 3).last().startsWith(QStringLiteral("inclusão")));
            // The keys below go to the list widget itself, so it is given focus in the way a
            // keyboard user would reach it.
            list->setFocus();
            // End selects the last row, the insertion, and there the restore button must be
            // disabled.
            QTest::keyClick(list, Qt::Key_End);
            QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("cmdRestaurar"))->isEnabled());
            // Home then Down selects row 1, whose old value is RECIFE. Restoring that row
            // therefore puts RECIFE back.
            QTest::keyClick(list, Qt::Key_Home);
            QTest::keyClick(list, Qt::Key_Down);
            // Both messages are queued in the order they must appear, before the Return key that
            // causes them: first the question naming "RECIFE", answered Yes, then the
            // confirmation.
            s.ui.expectMessage(QStringLiteral("\"RECIFE\""), ui::Answer::Yes);
            s.ui.expectMessage(QStringLiteral("foi restaurado"));
            QTest::keyClick(list, Qt::Key_Return);
            // The restore is itself a new change and becomes row 0 with RECIFE as its new value.
            // The text of column 0 after its first space is the restore kind in parentheses.
            QCOMPARE(column(list, 6).first(), QStringLiteral("RECIFE"));
            QCOMPARE(column(list, 0).first().section(' ', 1),
                     QStringLiteral("(%1)").arg(db::operation::kRestore));
            // Stored in the field so that it can be compared once the dialog has closed. An
            // assignment, so a value left by an earlier test is replaced.
            problems = a11y::problems(&d);
        };
        s.ui.expectModal(
            [&](QDialog& d) {
                work(d);
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmHistorico"));
        s.key(Qt::Key_H, Qt::ControlModifier);
        s.ui.verifyDone();
        // Joined with newlines so that a failing compare prints every problem found.
        QCOMPARE(problems.join('\n'), QString());
        QCOMPARE(s.stored(1, QStringLiteral("cidade")).toString(), QStringLiteral("RECIFE"));
        QCOMPARE(s.stored(2, QStringLiteral("cidade")).toString(), QStringLiteral("CRATO"));
        QCOMPARE(s.text("txtCidade"), QStringLiteral("RECIFE"));
    }

    // The batch chosen: BIA, changed later, is listed and kept; the others are put back; the
    // list then says the operation was undone and offers no second undo.
    void undoLeavesPeopleChangedLater() {
        Screen s(rows());
        // op is the batch, and op + 1 is BIA's separate e-mail change.
        const qint64 op = moveEverybody(s);
        openUndo(s, [&](history::frmDesfazer& d) {
            auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstOperacoes"));
            QCOMPARE(column(list, 0).mid(0, 2),
                     (QStringList{QString::number(op + 1), QString::number(op)}));
            QCOMPARE(column(list, 1)[1], db::operation::kBatch);
            QCOMPARE(column(list, 2)[1], QStringLiteral("Mudança de cidade"));
            // Column 5 of the batch row reads 3, matching the three rows that the batch updated.
            QCOMPARE(column(list, 5)[1], QStringLiteral("3"));
            list->setFocus();
            // Down moves from row 0, the e-mail change, to row 1, the batch. Selecting the batch
            // fills lstConflitos.
            QTest::keyClick(list, Qt::Key_Down);
            auto* conflicts = d.findChild<QListWidget*>(QStringLiteral("lstConflitos"));
            QCOMPARE(conflicts->count(), 1);
            QCOMPARE(conflicts->item(0)->text(), QStringLiteral("2 - BIA"));
            s.ui.expectMessage(QStringLiteral("ficarão como estão"), ui::Answer::Yes);
            // Two changes, because ANA goes back to RECIFE and CAIO to NATAL, while BIA is skipped
            // as a conflict.
            s.ui.expectMessage(QStringLiteral("A operação %1 foi desfeita: 2 mudanças").arg(op));
            d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"))->click();
            // The undo is recorded as a new operation of kind kUndo at row 0. The list is then
            // undo, e-mail, batch, which puts the batch at index 2.
            QCOMPARE(column(list, 1).first(), db::operation::kUndo);
            QCOMPARE(column(list, 7)[2],
                     QStringLiteral("desfeita pela operação %1").arg(column(list, 0).first()));
            list->setCurrentItem(list->topLevelItem(2));
            // An operation that has already been undone cannot be undone a second time.
            QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"))->isEnabled());
            problems = a11y::problems(&d);
        });
        QCOMPARE(problems.join('\n'), QString());
        QCOMPARE(s.stored(1, QStringLiteral("cidade")).toString(), QStringLiteral("RECIFE"));
        // BIA keeps OLINDA because her row was listed as a conflict and was left out.
        QCOMPARE(s.stored(2, QStringLiteral("cidade")).toString(), QStringLiteral("OLINDA"));
        QCOMPARE(s.stored(3, QStringLiteral("cidade")).toString(), QStringLiteral("NATAL"));
        // The person on screen was read again.
        QCOMPARE(s.text("txtCidade"), QStringLiteral("RECIFE"));
    }

    // Asked to, the undo puts BIA back as well (her later e-mail stays).
    void undoOfPeopleChangedLaterWhenAsked() {
        Screen s(rows());
        const qint64 op = moveEverybody(s);
        openUndo(s, [&](history::frmDesfazer& d) {
            auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstOperacoes"));
            // Index 1 is the batch, since no undo has been recorded yet.
            list->setCurrentItem(list->topLevelItem(1));
            // Checking the box includes the conflicting people. The question then asks about them
            // coming back, which is the text expected next.
            d.findChild<QCheckBox*>(QStringLiteral("chkConflitos"))->setChecked(true);
            s.ui.expectMessage(QStringLiteral("também voltarão"), ui::Answer::Yes);
            // Three changes here, against two without the box, because BIA's city is now put back
            // as well.
            s.ui.expectMessage(QStringLiteral("A operação %1 foi desfeita: 3 mudanças").arg(op));
            d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"))->click();
        });
        QCOMPARE(s.stored(2, QStringLiteral("cidade")).toString(), QStringLiteral("RECIFE"));
        // Her e-mail belongs to operation op + 1, which is not the one undone, so it stays.
        QCOMPARE(s.stored(2, QStringLiteral("email")).toString(), QStringLiteral("bia@x.com.br"));
    }

    // "Cancelar" pressed while the undo runs: nothing changed, the operation can still be undone;
    // answering No to the question does nothing at all.
    void cancelledOrRefusedUndoChangesNothing() {
        Screen s(rows());
        const qint64 op = moveEverybody(s);
        openUndo(s, [&](history::frmDesfazer& d) {
            auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstOperacoes"));
            list->setCurrentItem(list->topLevelItem(1));
            auto* undo = d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"));
            // The first click is answered No. Nothing is started, and the cancel button below is
            // still disabled.
            s.ui.expectMessage(QStringLiteral("Desfazer a operação %1").arg(op), ui::Answer::No);
            undo->click();
            auto* cancel = d.findChild<QPushButton*>(QStringLiteral("cmdCancelar"));
            QVERIFY(!cancel->isEnabled());
            // Clicks cancel at the first progress step once cancel is enabled. This cancels the
            // undo while it is running, after it has begun changing rows.
            QObject::connect(d.findChild<QProgressBar*>(QStringLiteral("prgDesfazer")),
                             &QProgressBar::valueChanged, cancel, [cancel] {
                                 if (cancel->isEnabled()) cancel->click();
                             });
            s.ui.expectMessage(QStringLiteral("Desfazer a operação %1").arg(op), ui::Answer::Yes);
            s.ui.expectMessage(QStringLiteral("Desfazer cancelado: nada foi alterado."));
            // The second click is answered Yes, and the connection above cancels the undo while it
            // runs.
            undo->click();
            // Row 0 is still the e-mail change, so a cancelled undo leaves no operation in the
            // list.
            QCOMPARE(column(list, 1).first(), db::operation::kChange);
            list->setCurrentItem(list->topLevelItem(1));
            // The batch is still selectable and can still be undone.
            QVERIFY(undo->isEnabled());
        });
        // All three people still have OLINDA, so the rows changed before the cancel were rolled
        // back.
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where cidade='OLINDA'")), 3);
    }

    // At open, the journal's entries older than the kept months (before the program's clock,
    // 15 March 2024) are forgotten in the background while the window is in use; "todos" (0)
    // keeps them.
    void olderEntriesForgottenAtOpen_data() {
        // months -1 writes no setting, so the program's own default applies. left is how many of
        // ANA's city entries remain after the forgetting pass.
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("left");
        QTest::newRow("24 months, never written") << -1 << 0;
        QTest::newRow("12 months") << 12 << 0;
        // Both entries stay: the city set when ANA was inserted and the change to OLINDA.
        QTest::newRow("all kept") << 0 << 2;  // the city given, then changed
        QTest::newRow("60 months") << 60 << 2;
    }
    void olderEntriesForgottenAtOpen() {
        QFETCH(int, months);
        QFETCH(int, left);
        const QString old = QStringLiteral(
            "select count(*) from telmora_mudancas where numero=1 and campo='cidade'");
        // The second setup statement backdates every operation. With 12 months or the default the
        // entries fall outside the kept period, and with 60 months or 0 they stay.
        Screen s(rows(),
                 {QStringLiteral("update CLIENTES set cidade='OLINDA' where numero=1"),
                  QStringLiteral("update telmora_operacoes set quando=#1/10/2021 8:00:00#")},
                 [months] {
                     if (months >= 0) settings::writeInt(history::kMonthsKey, months);
                 });
        // Waits up to ten seconds for the JournalKeeper child to disappear. The test takes its
        // absence to mean the background pass has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!s.w->findChild<history::JournalKeeper*>(), 10000);
        QCOMPARE(s.count(old), left);
        // The window stayed usable meanwhile and the journal still records.
        s.db()->execute(QStringLiteral("update CLIENTES set cidade='CRATO' where numero=1"));
        // A change made after the pass is still journaled, which gives exactly one entry more than
        // before.
        QCOMPARE(s.count(old), left + 1);
    }

    // The settings window's general page keeps the months.
    void monthsKeptInTheSettingsWindow() {
        Screen s(rows());
        auto work = [&](QDialog& d) {
            auto* months = d.findChild<QSpinBox*>(QStringLiteral("spnMesesHistorico"));
            QVERIFY(months);
            // No value has been written, so the spin box shows the program's default.
            QCOMPARE(months->value(), history::kDefaultMonths);
            QCOMPARE(months->specialValueText(), QStringLiteral("todos"));
            months->setValue(6);
            d.findChild<QPushButton*>(QStringLiteral("cmdVoltar"))->click();
        };
        s.ui.expectModal(
            [&](QDialog& d) {
                work(d);
                // Returns the result that the Voltar button left on the dialog, rather than
                // forcing Accepted, so the window's own handling decides whether anything is
                // saved.
                return d.result();
            },
            QStringLiteral("frmParametros"));
        s.w->findChild<QAction*>(QStringLiteral("mnu_arquivo_parametros"))->trigger();
        s.ui.verifyDone();
        // Reads 6, not the fallback 0, only if the window wrote the setting.
        QCOMPARE(settings::readInt(history::kMonthsKey, 0), 6);
    }

    // "Dados da Pessoa": the shown person's data in the file the user names, nobody else's.
    void personDataWrittenToTheChosenFile() {
        Screen s(rows());
        s.db()->execute(QStringLiteral("update CLIENTES set cidade='OLINDA' where numero=1"));
        const QString file = s.box.tempFolder + QStringLiteral("/ana.html");
        // The file dialog is answered with this path before the menu action asks for it.
        s.ui.expectSaveFile(file);
        s.ui.expectMessage(QStringLiteral("Os dados de ANA foram gravados em ") + file);
        s.w->findChild<QAction*>(QStringLiteral("mnu_opc_dados_pessoa"))->trigger();
        s.ui.verifyDone();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        QVERIFY(html.contains(QStringLiteral("<h1>Dados da pessoa 1 - ANA</h1>")));
        // An old/new pair of cells for the city shows that the file carries ANA's change as well
        // as her current data.
        QVERIFY(html.contains(QStringLiteral("<td>RECIFE</td><td>OLINDA</td>")));
        QVERIFY(!html.contains(QStringLiteral("BIA")));
        // A cancelled file dialog writes nothing and says nothing.
        s.ui.expectSaveFile(QString());
        s.w->findChild<QAction*>(QStringLiteral("mnu_opc_dados_pessoa"))->trigger();
        s.ui.verifyDone();
    }

    // "Esquecer Pessoa": No keeps her; Yes erases her and the next person is shown.
    void forgetPersonAfterTheQuestion() {
        Screen s(rows());
        QAction* forget = s.w->findChild<QAction*>(QStringLiteral("mnu_opc_esquecer_pessoa"));
        // No is answered first: nothing is erased, and the person count stays at 3.
        s.ui.expectMessage(QStringLiteral("Esquecer ANA (nº 1) para sempre?"), ui::Answer::No);
        forget->trigger();
        s.ui.verifyDone();
        QCOMPARE(s.people(), 3);
        s.ui.expectMessage(QStringLiteral("Esquecer ANA (nº 1) para sempre?"), ui::Answer::Yes);
        s.ui.expectMessage(QStringLiteral("ANA foi esquecida."));
        forget->trigger();
        s.ui.verifyDone();
        QCOMPARE(s.people(), 2);
        // Forgetting removes all of ANA's entries from the journal's changes table, not just her
        // row.
        QCOMPARE(s.count(QStringLiteral("select count(*) from telmora_mudancas where numero=1")),
                 0);
        QCOMPARE(db::journal::operations(*s.db(), 1).first().kind, db::operation::kErase);
        // After the erasure the screen moves to the next person, and the record set has one row
        // fewer.
        QCOMPARE(s.text("txtNome"), QStringLiteral("BIA"));
        QCOMPARE(s.rs()->recordCount(), 2);
        // The erasure is listed, and offers no undo.
        openUndo(s, [&](history::frmDesfazer& d) {
            auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstOperacoes"));
            // The erasure is the newest operation listed, and the undo button stays disabled while
            // it is selected.
            QCOMPARE(list->topLevelItem(0)->text(1), db::operation::kErase);
            QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"))->isEnabled());
        });
    }

    // The person screen's deletion keeps the person's photo in the deletion's kept folder; the
    // undo brings the person and the photo back.
    void deletedPersonsPhotoComesBackWithTheUndo() {
        Screen s(rows());
        const QString images = s.w->imagesFolder();
        // A real JPEG is written where the screen looks for images, so the deletion has a file to
        // set aside.
        QDir().mkpath(images);
        const QString photo = QDir(images).filePath(QStringLiteral("00001P01.jpg"));
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(photo, "JPG"));
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
        s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir"), ui::Answer::Yes);
        s.click("cmdExcluir");
        s.ui.verifyDone();
        QCOMPARE(s.people(), 2);
        QVERIFY(!QFile::exists(photo));
        const qint64 op = db::journal::operations(*s.db(), 1).first().id;
        QVERIFY(QFile::exists(history::keptFolder(images, op) + QStringLiteral("/00001P01.jpg")));
        openUndo(s, [&](history::frmDesfazer& d) {
            auto* list = d.findChild<QTreeWidget*>(QStringLiteral("lstOperacoes"));
            QCOMPARE(list->topLevelItem(0)->text(1), db::operation::kDelete);
            s.ui.expectMessage(QStringLiteral("Desfazer a operação %1").arg(op), ui::Answer::Yes);
            s.ui.expectMessage(QStringLiteral("A operação %1 foi desfeita").arg(op));
            d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"))->click();
        });
        QCOMPARE(s.people(), 3);
        QVERIFY(QFile::exists(photo));
        // The undo moves the photo back and removes the kept folder, which is left empty.
        QVERIFY(!QDir(history::keptFolder(images, op)).exists());
    }

    // A photo deleted on the photo panel is a change of the history, and its undo brings the
    // same file back.
    void photoDeletedOnThePanelComesBack() {
        Screen s(rows());
        const QString images = s.w->imagesFolder();
        QDir().mkpath(images);
        const QString photo = QDir(images).filePath(QStringLiteral("00001P01.jpg"));
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        QVERIFY(picture.save(photo, "JPG"));
        QFile original(photo);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        // Forces a reload of the person, so the panel picks up the photo created after the Screen
        // opened.
        s.screen().Carrega_Pessoa(/*force=*/true);
        s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir a foto"), ui::Answer::Yes);
        s.click("cmdFotoExcluirPeq");
        s.ui.verifyDone();
        QVERIFY(!QFile::exists(photo));
        // The newest change for person 1 is a photo deletion in kPhotos whose field is the file
        // name. Its operation id is the one the undo must name.
        const auto changes = db::journal::personChanges(*s.db(), 1);
        QCOMPARE(changes.first().table, db::journal::kPhotos);
        QCOMPARE(changes.first().action, QStringLiteral("D"));
        QCOMPARE(changes.first().field, QStringLiteral("00001P01.jpg"));
        const qint64 op = changes.first().operation;
        QVERIFY(QFile::exists(history::keptFolder(images, op) + QStringLiteral("/00001P01.jpg")));
        openUndo(s, [&](history::frmDesfazer& d) {
            s.ui.expectMessage(QStringLiteral("Desfazer a operação %1").arg(op), ui::Answer::Yes);
            s.ui.expectMessage(QStringLiteral("A operação %1 foi desfeita").arg(op));
            d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"))->click();
        });
        QFile back(photo);
        QVERIFY(back.open(QIODevice::ReadOnly));
        // The bytes are identical, so the same file came back rather than a new encoding of the
        // image.
        QCOMPARE(back.readAll(), bytes);
    }

    // Each mode of the batch window is one operation of the history ("lote"), with its entries;
    // undone from the Desfazer window, the people, links and occurrences are exactly as before.
    void batchRunUndoneExactly_data() {
        QTest::addColumn<QString>("mode");
        // The expected distinct table and action pairs of the operation's changes, sorted by table
        // and then action, as the query below orders them.
        QTest::addColumn<QString>("entries");
        QTest::newRow("move to another group") << "opt1_1"
                                               << "CLIENTES_GRUPOS D, CLIENTES_GRUPOS I";
        QTest::newRow("leave every group") << "opt1_0"
                                           << "CLIENTES_GRUPOS D";
        QTest::newRow("an occurrence for each") << "opt1_4"
                                                << "OCORRENCIAS I";
        QTest::newRow("deletion") << "opt1_3"
                                  << "CLIENTES D, CLIENTES_GRUPOS D, OCORRENCIAS D";
    }
    void batchRunUndoneExactly() {
        QFETCH(QString, mode);
        QFETCH(QString, entries);
        // Group links for every person, one occurrence for BIA, and occurrence type 1, so that
        // each batch mode has rows to touch.
        Screen s(rows(),
                 {QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) "
                                 "values (1,1),(2,1),(2,2),(3,3)"),
                  QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,"
                                 "tipo_ocorrencia,obs_ocorrencia) values (2,1,1,'VISITA')"),
                  QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,"
                                 "situacao) values (1,'VISITA',' ')")});
        const QStringList before = dump(s);
        auto run = [&](QDialog& d) {
            // optModo_1 is clicked before the mode button, in the order a user would choose them.
            d.findChild<QAbstractButton*>(QStringLiteral("optModo_1"))->click();
            d.findChild<QAbstractButton*>(mode)->click();
            auto choose = [&](const char* name, int group) {
                auto* c = d.findChild<QComboBox*>(QString::fromLatin1(name));
                // Items are picked by their data, the group number. If no item has that data,
                // findData returns -1 and the combo is left with nothing selected.
                c->setCurrentIndex(c->findData(group));
            };
            if (mode == QLatin1String("opt1_1")) {
                choose("cmbGrupoAtual", 1);
                choose("cmbOutroGrupo", 3);
            } else if (mode == QLatin1String("opt1_0")) {
                choose("cmbGrupoAtual", -99);
            } else if (mode == QLatin1String("opt1_4")) {
                d.findChild<QComboBox*>(QStringLiteral("cmbTipoOcorrencia"))->setCurrentIndex(0);
                d.findChild<QLineEdit*>(QStringLiteral("txtDtOcorr"))
                    ->setText(QStringLiteral("01/02/24"));
                d.findChild<QLineEdit*>(QStringLiteral("txtOcorr"))
                    ->setText(QStringLiteral("Reunião"));
            } else {
                // Only the deletion mode asks for a confirmation.
                s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir"), ui::Answer::Yes);
            }
            d.findChild<QAbstractButton*>(QStringLiteral("cmdefetuar"))->click();
        };
        s.ui.expectModal(
            [&](QDialog& d) {
                run(d);
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmMassa"));
        s.w->findChild<QAction*>(QStringLiteral("mnu_opc_mover"))->trigger();
        s.ui.verifyDone();
        // Guards the final comparison. If the run changed nothing, equality after the undo would
        // prove nothing.
        QVERIFY(dump(s) != before);
        const db::journal::OperationRow op = db::journal::operations(*s.db(), 1).first();
        QCOMPARE(op.kind, db::operation::kBatch);
        QStringList kinds;
        db::Statement q(*s.db(),
                        QStringLiteral("select distinct tabela, acao from "
                                       "telmora_mudancas where operacao=?1 order by 1, 2"));
        q.bind(1, op.id);
        while (q.next()) kinds << q.text(0) + QLatin1Char(' ') + q.text(1);
        QCOMPARE(kinds.join(QStringLiteral(", ")), entries);
        openUndo(s, [&](history::frmDesfazer& d) {
            s.ui.expectMessage(QStringLiteral("Desfazer a operação %1").arg(op.id),
                               ui::Answer::Yes);
            s.ui.expectMessage(QStringLiteral("A operação %1 foi desfeita").arg(op.id));
            d.findChild<QPushButton*>(QStringLiteral("cmdDesfazer"))->click();
        });
        // Every row of all three tables must match the dump taken before the batch ran.
        QCOMPARE(dump(s), before);
    }

  private:
    // Written by dialog callbacks in two tests and compared after their dialogs close. Each of
    // those tests assigns it before comparing.
    QStringList problems;
};

// Generates main(), which runs each private slot in order and calls each _data slot to supply the
// rows of its test.
QTEST_MAIN(TestHistoryWindow)
#include "tst_history_window.moc"
