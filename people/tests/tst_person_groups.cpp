// Joining and leaving groups by buttons and function keys, and the quick mark.
#include <QDialog>

#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

namespace {
// Groups of a new database: 1 CLIENTES, 2 FORNECEDORES, 3 ... (see the schema's rows); the
// chooser lists them by name.
int memberships(Screen& s, int person) {
    // Counts every CLIENTES_GRUPOS row of the person in any group, so the tests can check the
    // whole list at once. For example, after groups 3 and 1 are joined it returns 2.
    return s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where numero_cliente=") +
                   QString::number(person));
}
// Counts the rows for one person and group pair. Joining twice must not add a row, so the tests
// expect only 0 or 1, and functionKeys treats any nonzero result as membership.
int membership(Screen& s, int person, int group) {
    return s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where numero_cliente=%1 "
                                  "and numero_grupo=%2")
                       .arg(person)
                       .arg(group));
}
// Picks the entry by its item data, the group number, not by its position in the name-sorted list.
// If findData finds no match it returns -1, which leaves the combo with no selection.
void chooseGroup(Screen& s, int group) {
    auto* cmb = s.c<QComboBox>("cmbGrupos");
    cmb->setCurrentIndex(cmb->findData(group));
}
// The argument order ties F5 to FKey1 up to F8 to FKey4. Each value is a group number, and the
// tests use 0 for a key with no group.
void setKeys(int f5, int f6, int f7, int f8) {
    settings::writeInt(QStringLiteral("FKey1"), f5);
    settings::writeInt(QStringLiteral("FKey2"), f6);
    settings::writeInt(QStringLiteral("FKey3"), f7);
    settings::writeInt(QStringLiteral("FKey4"), f8);
}
}  // namespace

class TstPersonGroups : public QObject {
    Q_OBJECT

  private slots:
    // For a person already saved, joining and leaving write straight to CLIENTES_GRUPOS, and the
    // save button stays off the whole time.
    void joinAndLeaveAtOnce() {
        Screen s({{1, QStringLiteral("ANA")}});
        s.screen().CmdNavegPri();
        chooseGroup(s, 3);
        const QString name = s.c<QComboBox>("cmbGrupos")->currentText();
        s.click("cmdGrupoEntrar");
        QCOMPARE(s.groupsShown(), QStringList{name});
        QCOMPARE(membership(s, 1, 3), 1);
        s.click("cmdGrupoEntrar");  // never twice
        QCOMPARE(s.groupsShown().size(), 1);
        QCOMPARE(membership(s, 1, 3), 1);
        QVERIFY(!s.saveEnabled());  // no edit of the person
        chooseGroup(s, 1);
        s.click("cmdGrupoEntrar");
        QCOMPARE(memberships(s, 1), 2);
        // Row 0 must be group 3, the first one joined, because the checks below expect group 3 to
        // leave and group 1 to stay.
        s.c<QListWidget>("lstGrupos")->setCurrentRow(0);
        s.click("cmdGrupoSair");
        QCOMPARE(s.groupsShown().size(), 1);
        QCOMPARE(membership(s, 1, 3), 0);
        QCOMPARE(membership(s, 1, 1), 1);
        // Nothing selected: nothing leaves.
        s.c<QListWidget>("lstGrupos")->setCurrentRow(-1);
        s.click("cmdGrupoSair");
        QCOMPARE(memberships(s, 1), 1);
        // Shown again, the list comes from the database.
        s.screen().cmdNovo();
        // The prompt comes when leaving the blank new record. Answering No discards it, and
        // showing person 1 again reloads the list, which now holds only group 1.
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        s.screen().CmdNavegPri();
        QCOMPARE(s.groupsShown().size(), 1);
        QVERIFY(s.ui.failures().isEmpty());
    }

    // For a person not yet saved, joining and leaving change only the shown list. Nothing reaches
    // CLIENTES_GRUPOS until cmdGravar.
    void aNewPersonJoinsWhenSaved() {
        Screen s({{1, QStringLiteral("ANA")}});
        s.screen().CmdNavegPri();
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("NOVA"));
        chooseGroup(s, 2);
        s.click("cmdGrupoEntrar");
        chooseGroup(s, 3);
        s.click("cmdGrupoEntrar");
        s.c<QListWidget>("lstGrupos")->setCurrentRow(0);
        s.click("cmdGrupoSair");  // only dropped from the list
        QCOMPARE(s.groupsShown().size(), 1);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 0);
        // Leaving without saving writes nothing.
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        s.click("CmdNavegPri");
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 0);
        // Saved, the listed groups are written.
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("NOVA"));
        chooseGroup(s, 3);
        s.click("cmdGrupoEntrar");
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 0);
        s.click("cmdGravar");
        // The new person is stored as number 2, after the seeded person 1. It gets exactly one
        // row, for group 3, the only group listed at save time.
        QCOMPARE(memberships(s, 2), 1);
        QCOMPARE(membership(s, 2, 3), 1);
        QVERIFY(s.ui.failures().isEmpty());
    }

    // The rows run against the key map F5→1, F6→3, F7→2, F8→0 that functionKeys sets. A plain key
    // joins, Ctrl with the key leaves, and Shift or Alt does nothing. memberOf and after are
    // sorted comma lists of group numbers.
    void functionKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("memberOf");  // groups of person 1 before, "1,2"
        QTest::addColumn<QString>("after");     // groups of person 1 after
        QTest::newRow("F5 joins") << int(Qt::Key_F5) << 0 << ""
                                  << "1";
        QTest::newRow("F6 joins") << int(Qt::Key_F6) << 0 << "1"
                                  << "1,3";
        QTest::newRow("F5 when a member") << int(Qt::Key_F5) << 0 << "1"
                                          << "1";
        QTest::newRow("ctrl F5 leaves") << int(Qt::Key_F5) << int(Qt::ControlModifier) << "1,3"
                                        << "3";
        QTest::newRow("ctrl F6 not a member") << int(Qt::Key_F6) << int(Qt::ControlModifier) << "1"
                                              << "1";
        QTest::newRow("F7 disabled group") << int(Qt::Key_F7) << 0 << ""
                                           << "";
        QTest::newRow("ctrl F7 disabled group")
            << int(Qt::Key_F7) << int(Qt::ControlModifier) << "2"
            << "2";
        QTest::newRow("F8 unassigned") << int(Qt::Key_F8) << 0 << ""
                                       << "";
        QTest::newRow("shift F5") << int(Qt::Key_F5) << int(Qt::ShiftModifier) << ""
                                  << "";
        QTest::newRow("alt F5") << int(Qt::Key_F5) << int(Qt::AltModifier) << ""
                                << "";
    }
    void functionKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, memberOf);
        QFETCH(QString, after);
        // Group 2 is given situacao 'd', so the F7 rows check that its key neither joins nor
        // leaves it.
        QStringList setup = {QStringLiteral("update GRUPOS set situacao='d' where numero=2")};
        for (const QString& g : memberOf.split(QLatin1Char(','), Qt::SkipEmptyParts))
            setup << QStringLiteral(
                         "insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) "
                         "values (1,%1)")
                         .arg(g);
        // The seeded person, the setup SQL and a lambda that writes the function key settings go
        // to the Screen together.
        Screen s({{1, QStringLiteral("ANA")}}, setup, [] { setKeys(1, 3, 2, 0); });
        s.screen().CmdNavegPri();
        // The key is sent while the name box has focus, so the group keys are checked from a text
        // input.
        s.focus("txtNome");
        s.key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(s.ui.failures().isEmpty());
        QStringList groups;
        // Builds the after list in ascending order over groups 1 to 3. For example, rows for 3 and
        // 1 give "1,3".
        for (int g = 1; g <= 3; ++g)
            if (membership(s, 1, g)) groups << QString::number(g);
        QCOMPARE(groups.join(QLatin1Char(',')), after);
        // A membership change made by key must not make the person count as edited.
        QVERIFY(!s.saveEnabled());
    }

    void groupKeysNeedAPersonAndWriting() {
        Screen s({{1, QStringLiteral("ANA")}}, {}, [] {
            setKeys(1, 3, 0, 0);
            settings::writeBool(QStringLiteral("readonly"), true);
        });
        s.screen().CmdNavegPri();
        // With readonly set, F5 mapped to group 1 writes nothing.
        s.key(Qt::Key_F5);  // read-only: the buttons are off, so are the keys
        QCOMPARE(memberships(s, 1), 0);
        // Both the settings flag and the window's mode are cleared before F5 is expected to join.
        s.program->settings().readonly = false;
        s.w->Modo_Leitura(false);
        s.key(Qt::Key_F5);
        QCOMPARE(memberships(s, 1), 1);
        // A failed search shows nobody: the key must not join the person no longer shown.
        s.set("txtProcurar", QStringLiteral("NINGUÉM"));
        s.click("cmdBuscar");
        QVERIFY(!s.inputsShown());
        // F6 is mapped to group 3. The count stays at 1 because no person is shown.
        s.key(Qt::Key_F6);
        QCOMPARE(memberships(s, 1), 1);
    }

    void markKeepsTheSaveButton_data() {
        QTest::addColumn<bool>("edited");
        QTest::newRow("unchanged person") << false;
        QTest::newRow("unsaved edits") << true;
    }
    // F9 stores sel='S' only on the shown person's row and saves none of the pending edits. For an
    // edited person the save prompt is expected and answered No, yet the edit stays on screen and
    // bairro stays null in the database.
    void markKeepsTheSaveButton() {
        QFETCH(bool, edited);
        Screen s({{1, QStringLiteral("ANA")}, {2, QStringLiteral("BIA")}});
        s.screen().CmdNavegPri();
        if (edited) {
            s.set("txtBairro", QStringLiteral("NORTE"));
            s.ui.expectMessage(QStringLiteral("Deseja salvar alterações dos dados ? "), Answer::No);
        }
        s.key(Qt::Key_F9);
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        QVERIFY(s.c<QCheckBox>("chkSel")->isChecked());
        QCOMPARE(s.stored(1, "sel").toString(), QStringLiteral("S"));
        QCOMPARE(s.stored(2, "sel").toString(), QStringLiteral("N"));
        // The mark neither turns save on for an unchanged person nor off for an edited one.
        QCOMPARE(s.saveEnabled(), edited);
        if (edited) QCOMPARE(s.text("txtBairro"), QStringLiteral("NORTE"));
        QVERIFY(s.stored(1, "bairro").isNull());
        // The toolbar button does the same, back.
        if (edited) s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        // The SELECIONAR toolbar action toggles the same mark back to 'N'.
        s.tool("SELECIONAR")->trigger();
        s.ui.verifyDone();
        QVERIFY(!s.c<QCheckBox>("chkSel")->isChecked());
        QCOMPARE(s.stored(1, "sel").toString(), QStringLiteral("N"));
        QCOMPARE(s.saveEnabled(), edited);
    }

    // A person not yet stored has no row to mark, so F9 only ticks chkSel. The 'S' is written by
    // cmdGravar under the new number 2.
    void markOfANewPersonIsTheCheckBoxOnly() {
        Screen s({{1, QStringLiteral("ANA")}});
        s.screen().CmdNavegPri();
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("NOVA"));
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        s.key(Qt::Key_F9);
        s.ui.verifyDone();
        QVERIFY(s.c<QCheckBox>("chkSel")->isChecked());
        QVERIFY(s.saveEnabled());
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 0);
        s.click("cmdGravar");
        QCOMPARE(s.stored(2, "sel").toString(), QStringLiteral("S"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void markKeyNeedsAShownPerson() {
        // No person is shown here, so the SELECIONAR action is off and F9 must write no mark.
        Screen s({});  // an empty selection: nobody is shown
        QVERIFY(!s.inputsShown());
        QVERIFY(!s.tool("SELECIONAR")->isEnabled());
        s.key(Qt::Key_F9);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES where sel='S'")), 0);
        QVERIFY(s.ui.failures().isEmpty());
    }

    // cmdGrupos must fire the menu action mnu_opc_grupos; the spy counts exactly one trigger.
    void groupsButtonOpensTheEditorOfTheMenu() {
        Screen s({{1, QStringLiteral("ANA")}});
        s.screen().CmdNavegPri();
        QSignalSpy opened(s.w->findChild<QAction*>(QStringLiteral("mnu_opc_grupos")),
                          &QAction::triggered);
        // The menu entry opens the groups editor; closing it leaves the person shown.
        s.ui.expectModal([](QDialog&) { return int(QDialog::Rejected); },
                         QStringLiteral("frmGrupos"));
        s.click("cmdGrupos");
        QCOMPARE(opened.count(), 1);
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
    }

    void focusKeys() {
        Screen s({{1, QStringLiteral("ANA")}});
        s.screen().CmdNavegPri();
        // Shift+F4 moves focus to the group chooser, and F3 moves it to the search box.
        s.key(Qt::Key_F4, Qt::ShiftModifier);
        QCOMPARE(s.w->focusWidget(), s.c("cmbGrupos"));
        s.key(Qt::Key_F3);
        QCOMPARE(s.w->focusWidget(), s.c("txtProcurar"));
    }
};

// QTEST_MAIN builds a main that runs each private slot. Each _data slot feeds its rows to the test
// slot of the same name.
QTEST_MAIN(TstPersonGroups)
#include "tst_person_groups.moc"
