// The street types editor opened from the main window: add, rename, delete, the checks, and the
// address chooser refilled on close.
#include "reference/frm_logradouros.h"
#include "reference/tests/editor_driver.h"

using person_test::Row;
using person_test::Screen;
using reference_test::chooser;
using reference_test::Editor;
using reference_test::openEditor;
using ui::Answer;

namespace {
// The menu action that openEditor triggers, and the object name of the dialog it expects to open
// modally.
const char* kMenu = "mnu_opc_logradouros";
const char* kWindow = "frmLogradouros";

QString streetName(Screen& s, int number) {
    auto r = s.db()->openRecordset(
        QStringLiteral("select nome from LOGRADOUROS where numero=%1").arg(number),
        db::RecordsetType::Snapshot);
    return r->eof() ? QStringLiteral("<none>") : r->value(0).toString();
}
}  // namespace

class TstReferenceLogradouros : public QObject {
    Q_OBJECT

  private slots:
    void emptyTableAndTheChecks() {
        // The extra statement empties LOGRADOUROS, so the first type saved takes number 0 + 1 = 1.
        Screen s({{1, QStringLiteral("ANA")}}, {QStringLiteral("delete * from LOGRADOUROS")});
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            QCOMPARE(e.d.windowTitle(), QStringLiteral("TELMORA - LOGRADOUROS"));
            QVERIFY(e.lines().isEmpty());
            e.click("cmdNovo");
            QVERIFY(!e.saveEnabled());  // the box was empty already: no change
            // A name of only spaces counts as blank, so saving is refused with the fill-in
            // message.
            e.type(QStringLiteral("  "));
            s.ui.expectMessage(QStringLiteral("Preencher o nome do logradouro."));
            e.click("cmdGravar");
            e.type(QStringLiteral("Rua"));
            e.click("cmdGravar");
            // Street types have no state prefix or key suffix, so a list line is just the name.
            QCOMPARE(e.lines(), QStringList{QStringLiteral("Rua")});
            QCOMPARE(e.name(), QStringLiteral("Rua"));  // the box keeps the saved name
            QCOMPARE(e.list()->currentRow(), -1);       // the new line is not chosen
            // A second save without choosing a line.
            e.type(QStringLiteral("Rua."));
            // After a save no line is chosen, so a changed name has no row to rename and the
            // editor asks for a line first.
            s.ui.expectMessage(QStringLiteral("Escolher um logradouro primeiro."));
            e.click("cmdGravar");
            // Pressing Novo with a change pending asks first; answering No drops "Rua.".
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::No);
            e.click("cmdNovo");
            e.type(QStringLiteral("RUA"));
            // "RUA" matches "Rua" in other letters, so it is refused as existing.
            s.ui.expectMessage(QStringLiteral("Nome do logradouro já existe."));
            e.click("cmdGravar");
            // The box limit matches kStreetTypeNameSize.
            QCOMPARE(e.c<QLineEdit>("txtgr")->maxLength(), 10);
            // The apostrophe is stored as typed, under number 2 (maximum 1 plus one).
            e.type(QStringLiteral("Trav'a"));
            e.click("cmdGravar");
        });
        QCOMPARE(streetName(s, 1), QStringLiteral("Rua"));
        QCOMPARE(streetName(s, 2), QStringLiteral("Trav'a"));
        // The main window's chooser, refilled on close, begins with an empty item before the
        // names.
        QCOMPARE(chooser(s, "cmbLogr"),
                 (QStringList{QString(), QStringLiteral("Rua"), QStringLiteral("Trav'a")}));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // The name box takes ten characters; what went past them is said, typed or pasted.
    void aNameTooLongIsCutAloud() {
        Screen s({{1, QStringLiteral("ANA")}});
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            auto* box = e.c<QLineEdit>("txtgr");
            auto* limit = e.c<QLabel>("lblLimite");
            e.click("cmdNovo");
            QVERIFY(limit->isHidden());
            QTest::keyClicks(box, QStringLiteral("Travessa"));
            QVERIFY(limit->isHidden());  // eight fit
            QTest::keyClicks(box, QStringLiteral(" Particular"));
            // "Travessa" is 8 characters, so only " P" fits into the 10; the rest is dropped.
            QCOMPARE(box->text(), QStringLiteral("Travessa P"));
            QVERIFY(!limit->isHidden());
            QCOMPARE(limit->text(),
                     QStringLiteral("O nome pode ter no máximo 10 caracteres: o restante não "
                                    "coube."));
            QCOMPARE(box->accessibleDescription(), limit->text());
            // Shortened, the hint goes; a paste too long brings it back.
            QTest::keyClick(box, Qt::Key_Backspace);
            QVERIFY(limit->isHidden());
            box->clear();
            box->insert(QStringLiteral("Estrada Vicinal"));
            QCOMPARE(box->text(), QStringLiteral("Estrada Vi"));
            QVERIFY(!limit->isHidden());
            box->setText(QStringLiteral("Estr."));
            e.click("cmdGravar");
            QVERIFY(limit->isHidden());
        });
        // Two beeps are expected: one for the typed overrun and one for the pasted one.
        QCOMPARE(s.ui.beeps(), 2);
        QVERIFY(chooser(s, "cmbLogr").contains(QStringLiteral("Estr.")));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Esc on the question keeps the name as typed on its line, and the window open.
    void escapeKeepsTheTypedName() {
        Screen s({{1, QStringLiteral("ANA")}});
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            // Relies on the default street types, which include "Av." and "R.".
            e.select(QStringLiteral("Av."));
            e.type(QStringLiteral("Avenida"));
            // Cancel keeps the editor on "Av.", with the typed name and Save still enabled.
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::Cancel);
            e.select(QStringLiteral("R."));
            QCOMPARE(e.list()->currentItem()->text(), QStringLiteral("Av."));
            QVERIFY(e.list()->currentItem()->isSelected());
            QCOMPARE(e.name(), QStringLiteral("Avenida"));
            QVERIFY(e.saveEnabled());
            // With no text given, this answers the next question, whatever it says, with Cancel.
            s.ui.expectMessage(Answer::Cancel);
            e.click("cmdNovo");
            QCOMPARE(e.name(), QStringLiteral("Avenida"));
            s.ui.expectMessage(Answer::Cancel);
            e.click("cmdVoltar");
            QVERIFY(e.d.isVisible());
            // Used when openEditor presses cmdVoltar, since the dialog is still visible.
            s.ui.expectMessage(Answer::Yes);  // then closed, saving it
        });
        QCOMPARE(streetName(s, 1), QStringLiteral("Avenida"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void renameAndDelete() {
        // ANA's address is stored with the word "Av.", as checked at the end.
        Screen s({{1, QStringLiteral("ANA"), QStringLiteral(",logradouro='Av.'")}});
        s.screen().CmdNavegPri();
        QCOMPARE(s.c<QComboBox>("cmbLogr")->currentText(), QStringLiteral("Av."));
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            QCOMPARE(e.lines().size(), 12);
            e.select(QStringLiteral("Av."));
            QCOMPARE(e.name(), QStringLiteral("Av."));
            QVERIFY(!e.saveEnabled());
            e.type(QStringLiteral("Avenida"));
            e.click("cmdGravar");
            // The type stays on row 0 because this list keeps stored order rather than sorting by
            // name.
            QCOMPARE(e.lines().at(0), QStringLiteral("Avenida"));
            // Its own name in other letters is no conflict.
            e.select(QStringLiteral("R."));
            // The new name differs from its own old name only in letter case, so there is no
            // conflict.
            e.type(QStringLiteral("r."));
            e.click("cmdGravar");
            // Deleting leaves the name in the box; a save then needs a line chosen.
            e.select(QStringLiteral("Tr."));
            e.click("cmdExcluir");
            QCOMPARE(e.lines().size(), 11);
            QCOMPARE(e.name(), QStringLiteral("Tr."));
            // With no line chosen after the deletion, Excluir is disabled.
            QVERIFY(!e.c<QPushButton>("cmdExcluir")->isEnabled());
            e.type(QStringLiteral("Trav."));
            s.ui.expectMessage(QStringLiteral("Escolher um logradouro primeiro."));
            e.click("cmdGravar");
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::No);
        });
        QCOMPARE(streetName(s, 1), QStringLiteral("Avenida"));
        QCOMPARE(streetName(s, 3), QStringLiteral("r."));
        QCOMPARE(streetName(s, 4), QStringLiteral("<none>"));
        // The address keeps the word it was typed with.
        QCOMPARE(s.stored(1, QStringLiteral("logradouro")).toString(), QStringLiteral("Av."));
        const QStringList offered = chooser(s, "cmbLogr");
        // 12 entries: the 11 remaining types plus the leading empty item.
        QCOMPARE(offered.size(), 12);
        QVERIFY(offered.contains(QStringLiteral("Avenida")));
        QVERIFY(!offered.contains(QStringLiteral("Tr.")));
        QVERIFY(s.ui.failures().isEmpty());
    }
};

QTEST_MAIN(TstReferenceLogradouros)
#include "tst_reference_logradouros.moc"
