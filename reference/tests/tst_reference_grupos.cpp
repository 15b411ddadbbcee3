// The groups editor opened from the main window: the list, new and renamed groups, the checks,
// disabling, deleting, the keys F5 to F8 and what the main window gets back on close.
#include "reference/frm_grupos.h"
#include "reference/tests/editor_driver.h"

using person_test::Row;
using person_test::Screen;
using reference_test::chooser;
using reference_test::Editor;
using reference_test::openEditor;
using ui::Answer;

namespace {
const char* kMenu = "mnu_opc_grupos";
const char* kWindow = "frmGrupos";

// Groups: 1 Coral (F5), 2 Atletismo disabled, 3 Bíblia with a Null state, 4 without a name,
// 5 Escoteiros with two members (people 2 and 3; person 1 is in no group).
const QStringList kGroups = {
    QStringLiteral("delete * from GRUPOS"),
    QStringLiteral("insert into GRUPOS (numero,nome,situacao) values (1,'Coral',' ')"),
    QStringLiteral("insert into GRUPOS (numero,nome,situacao) values (2,'Atletismo','d')"),
    QStringLiteral("insert into GRUPOS (numero,nome) values (3,'Bíblia')"),
    QStringLiteral("insert into GRUPOS (numero,situacao) values (4,' ')"),
    QStringLiteral("insert into GRUPOS (numero,nome,situacao) values (5,'Escoteiros',' ')"),
    QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (2,5)"),
    QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (3,5)"),
};
const QList<Row> kPeople = {
    {1, QStringLiteral("ANA")}, {2, QStringLiteral("BRUNO")}, {3, QStringLiteral("CARLA")}};

void keys(int f5, int f6, int f7, int f8) {
    settings::writeInt(QStringLiteral("FKey1"), f5);
    settings::writeInt(QStringLiteral("FKey2"), f6);
    settings::writeInt(QStringLiteral("FKey3"), f7);
    settings::writeInt(QStringLiteral("FKey4"), f8);
}
QList<int> storedKeys() {
    QList<int> out;
    for (int i = 1; i <= 4; ++i) out << settings::readInt(QStringLiteral("FKey%1").arg(i), -1);
    return out;
}
QString groupName(Screen& s, int number) {
    auto r =
        s.db()->openRecordset(QStringLiteral("select nome from GRUPOS where numero=%1").arg(number),
                              db::RecordsetType::Snapshot);
    return r->eof() ? QStringLiteral("<none>") : r->value(0).toString();
}
}  // namespace

class TstReferenceGrupos : public QObject {
    Q_OBJECT

  private slots:
    // Another desk's groups reach an open editor: the list read again, the chosen line chosen
    // again; a name being typed stays as it is, with the list, until it is saved or dropped.
    void refreshListFollowsTheTable() {
        Screen s(kPeople, kGroups);
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            auto& editor = static_cast<reference::EditorBase&>(e.d);
            e.select(QStringLiteral(" -Escoteiros"));
            s.db()->execute(
                QStringLiteral("insert into GRUPOS (numero,nome,situacao) values (6,'Aula',' ')"));
            s.db()->execute(QStringLiteral("update GRUPOS set nome='Escotismo' where numero=5"));
            editor.refreshList();
            QVERIFY2(e.lines().contains(QStringLiteral(" -Aula")), qPrintable(e.lines().join('|')));
            QCOMPARE(e.name(), QStringLiteral("Escotismo"));
            QCOMPARE(e.list()->currentItem()->text(), QStringLiteral(" -Escotismo"));
            QVERIFY(!e.saveEnabled());

            e.type(QStringLiteral("Escotismo Mirim"));
            s.db()->execute(
                QStringLiteral("insert into GRUPOS (numero,nome,situacao) values (7,'Banda',' ')"));
            editor.refreshList();
            QCOMPARE(e.name(), QStringLiteral("Escotismo Mirim"));
            QVERIFY(e.saveEnabled());
            QVERIFY(!e.lines().contains(QStringLiteral(" -Banda")));
            s.ui.expectMessage(Answer::No);  // the typed name dropped as the editor closes
        });
        s.ui.verifyDone();
    }

    void listShowsStateNameAndKey() {
        Screen s(kPeople, kGroups, [] { keys(1, 0, 0, 0); });
        // Offered from the start: a group whose state is Null is enabled.
        QCOMPARE(chooser(s, "cmbGrupos"),
                 (QStringList{QStringLiteral("Bíblia"), QStringLiteral("Coral"),
                              QStringLiteral("Escoteiros")}));
        QStringList shown;
        QString title, pic;
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            shown = e.lines();
            title = e.d.windowTitle();
            QVERIFY(!e.saveEnabled());
            e.select(QStringLiteral("d-Atletismo"));
            pic = static_cast<reference::frmGrupos&>(e.d).excluirPicture();
            QCOMPARE(e.name(), QStringLiteral("Atletismo"));
            e.select(QStringLiteral(" -Coral - (F5)"));
            QCOMPARE(e.name(), QStringLiteral("Coral"));  // without prefix and key
            QCOMPARE(static_cast<reference::frmGrupos&>(e.d).excluirPicture(),
                     QStringLiteral("disable"));
            e.select(QStringLiteral(" -Escoteiros"));
            QCOMPARE(e.c<QLabel>("lblMembros")->text(), QStringLiteral("2 pessoas neste grupo"));
        });
        QCOMPARE(title, QStringLiteral("TELMORA - GRUPOS"));
        QCOMPARE(pic, QStringLiteral("enable"));
        // Ordered by name (Á beside A), the nameless row left out, a Null state is enabled.
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("d-Atletismo"), QStringLiteral(" -Bíblia"),
                              QStringLiteral(" -Coral - (F5)"), QStringLiteral(" -Escoteiros")}));
        // The main window's chooser: enabled groups (Null state too), by name.
        QCOMPARE(chooser(s, "cmbGrupos"),
                 (QStringList{QStringLiteral("Bíblia"), QStringLiteral("Coral"),
                              QStringLiteral("Escoteiros")}));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void newGroupsAndTheirChecks() {
        Screen s(kPeople, {QStringLiteral("delete * from GRUPOS")});
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            QVERIFY(e.lines().isEmpty());
            // Typing with nothing chosen and not in new mode.
            e.c<QLineEdit>("txtgr")->setEnabled(true);
            e.type(QStringLiteral("Coral"));
            s.ui.expectMessage(QStringLiteral("Escolher um grupo primeiro."));
            e.click("cmdGravar");
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::No);
            e.click("cmdNovo");  // the pending change is asked about first
            e.type(QStringLiteral("   "));
            s.ui.expectMessage(QStringLiteral("Preencher o nome do grupo."));
            e.click("cmdGravar");
            e.type(QStringLiteral("Coral"));
            e.click("cmdGravar");
            QCOMPARE(e.lines(), QStringList{QStringLiteral(" -Coral")});
            QCOMPARE(e.name(), QString());
            QVERIFY(!e.saveEnabled());
            // The same name in other letters is the same group.
            e.click("cmdNovo");
            e.type(QStringLiteral("CORAL"));
            s.ui.expectMessage(QStringLiteral("Nome do grupo já existe."));
            e.click("cmdGravar");
            // An apostrophe is part of a name.
            e.type(QStringLiteral("Amigos d'Ávila"));
            e.click("cmdGravar");
            QCOMPARE(e.lines(),
                     (QStringList{QStringLiteral(" -Coral"), QStringLiteral(" -Amigos d'Ávila")}));
        });
        QCOMPARE(groupName(s, 1), QStringLiteral("Coral"));
        QCOMPARE(groupName(s, 2), QStringLiteral("Amigos d'Ávila"));
        QCOMPARE(s.count(QStringLiteral("select count(*) from GRUPOS where situacao=' '")), 2);
        QVERIFY(s.ui.failures().isEmpty());
    }

    void renameKeepsNumberPrefixAndKey() {
        Screen s(kPeople, kGroups, [] { keys(0, 0, 2, 0); });
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            e.select(QStringLiteral(" -Coral"));
            e.type(QStringLiteral("CORAL"));  // only the letters' case: no conflict
            QVERIFY(e.saveEnabled());
            e.click("cmdGravar");
            QCOMPARE(e.lines().at(e.row(QStringLiteral(" -CORAL"))), QStringLiteral(" -CORAL"));
            e.select(QStringLiteral("d-Atletismo - (F7)"));
            e.type(QStringLiteral("Corrida"));
            e.click("cmdGravar");
            QVERIFY(e.row(QStringLiteral("d-Corrida - (F7)")) >= 0);
            // Another group's name, in other letters, is refused.
            e.select(QStringLiteral("d-Corrida - (F7)"));
            e.type(QStringLiteral("escoteiros"));
            s.ui.expectMessage(QStringLiteral("Nome do grupo já existe."));
            e.click("cmdGravar");
            // A pending change is asked about when another line is chosen.
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::No);
            e.select(QStringLiteral(" -Bíblia"));
            QVERIFY(!e.saveEnabled());
        });
        QCOMPARE(groupName(s, 1), QStringLiteral("CORAL"));
        QCOMPARE(groupName(s, 2), QStringLiteral("Corrida"));
        QCOMPARE(groupName(s, 5), QStringLiteral("Escoteiros"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void keysMoveBetweenGroups() {
        Screen s(kPeople, kGroups, [] { keys(0, 0, 0, 0); });
        s.screen().CmdNavegPri();
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            e.select(QStringLiteral(" -Coral"));
            e.click("cmdF_1");  // F6 to Coral
            QVERIFY(e.row(QStringLiteral(" -Coral - (F6)")) >= 0);
            e.select(QStringLiteral(" -Escoteiros"));
            e.click("cmdF_1");  // F6 moves to Escoteiros
            QVERIFY(e.row(QStringLiteral(" -Coral")) >= 0);
            QVERIFY(e.row(QStringLiteral(" -Escoteiros - (F6)")) >= 0);
            e.click("cmdF_2");  // F7 replaces its F6; F6 is free
            QVERIFY(e.row(QStringLiteral(" -Escoteiros - (F7)")) >= 0);
            e.click("cmdF_2");  // the key it holds already: nothing changes
            QVERIFY(e.row(QStringLiteral(" -Escoteiros - (F7)")) >= 0);
            QVERIFY(!e.saveEnabled());
        });
        QCOMPARE(storedKeys(), (QList<int>{0, 0, 5, 0}));
        QCOMPARE(s.w->context().settings.FKey, (std::array<int, 4>{0, 0, 5, 0}));
        // The main window's key follows at once.
        QVERIFY(s.groupsShown().isEmpty());
        s.key(Qt::Key_F7);
        QCOMPARE(s.groupsShown(), QStringList{QStringLiteral("Escoteiros")});
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                        "numero_cliente=1 and numero_grupo=5")),
                 1);
        QVERIFY(s.ui.failures().isEmpty());
    }

    // The first line shown when the window gets the keyboard is the chosen line: its key button
    // works on it at once, as on any line moved to with the arrows.
    void theLineShownIsTheLineChosen() {
        Screen s(kPeople, kGroups, [] { keys(0, 0, 0, 0); });
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            // As the list does when it gets the focus: its first line becomes current.
            e.list()->setFocus();
            e.list()->selectionModel()->setCurrentIndex(e.list()->model()->index(0, 0),
                                                        QItemSelectionModel::NoUpdate);
            QVERIFY(e.list()->item(0)->isSelected());
            QCOMPARE(e.name(), e.list()->item(0)->data(Qt::UserRole + 1).toString());
            e.click("cmdF_0");
            QVERIFY(e.list()->item(0)->text().endsWith(QLatin1String(" - (F5)")));
            QTest::keyClick(e.list(), Qt::Key_Down);
            QVERIFY(e.list()->item(1)->isSelected());
            e.click("cmdF_1");
            QVERIFY(e.list()->item(1)->text().endsWith(QLatin1String(" - (F6)")));
        });
        QCOMPARE(storedKeys().mid(0, 2).contains(0), false);
        QVERIFY(s.ui.failures().isEmpty());
    }

    void disableDeleteAndEnable() {
        Screen s(kPeople, kGroups, [] { keys(0, 0, 0, 1); });
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            auto& g = static_cast<reference::frmGrupos&>(e.d);
            // Members: only disabled, with the count.
            e.select(QStringLiteral(" -Escoteiros"));
            s.ui.expectMessage(
                QStringLiteral("O grupo ficou Desabilitado,\rmas não é possível "
                               "excluir pois existem 2 pessoas associadas a ele."));
            e.click("cmdExcluir");
            QVERIFY(e.row(QStringLiteral("d-Escoteiros")) >= 0);
            QCOMPARE(g.excluirPicture(), QStringLiteral("enable"));
            e.click("cmdExcluir");  // enabled again
            QVERIFY(e.row(QStringLiteral(" -Escoteiros")) >= 0);
            QCOMPARE(g.excluirPicture(), QStringLiteral("disable"));
            // No members: deleted, the list reloaded with nothing chosen, its key freed.
            e.select(QStringLiteral(" -Coral - (F8)"));
            e.click("cmdExcluir");
            QCOMPARE(e.lines(),
                     (QStringList{QStringLiteral("d-Atletismo"), QStringLiteral(" -Bíblia"),
                                  QStringLiteral(" -Escoteiros")}));
            QCOMPARE(e.list()->currentRow(), -1);
            QCOMPARE(g.keySlots()[3], 0);
            // Saving with no line chosen after the deletion.
            e.type(QStringLiteral("Coro"));
            s.ui.expectMessage(QStringLiteral("Escolher um grupo primeiro."));
            e.click("cmdGravar");
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::No);
            e.click("cmdNovo");
            // A group made now takes the number 6 and no key.
            e.type(QStringLiteral("Coral Jovem"));
            e.click("cmdGravar");
            QVERIFY(e.row(QStringLiteral(" -Coral Jovem")) >= 0);
        });
        QCOMPARE(groupName(s, 1), QStringLiteral("<none>"));
        QCOMPARE(groupName(s, 5), QStringLiteral("Escoteiros"));
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 2);
        QCOMPARE(storedKeys(), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(chooser(s, "cmbGrupos"),
                 (QStringList{QStringLiteral("Bíblia"), QStringLiteral("Coral Jovem"),
                              QStringLiteral("Escoteiros")}));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void theShownPersonsGroupsTakeTheNewNames() {
        Screen s(kPeople, kGroups);
        s.screen().CmdNavegPri();
        s.screen().CmdNavegProx();  // BRUNO, in Escoteiros
        QCOMPARE(s.groupsShown(), QStringList{QStringLiteral("Escoteiros")});
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            e.select(QStringLiteral(" -Escoteiros"));
            e.type(QStringLiteral("Escoteiros Mirins"));
            e.click("cmdGravar");
        });
        QCOMPARE(s.groupsShown(), QStringList{QStringLiteral("Escoteiros Mirins")});
        QVERIFY(s.ui.failures().isEmpty());
    }

    void theGroupsButtonOpensTheEditor() {
        Screen s(kPeople, kGroups);
        s.screen().CmdNavegPri();
        s.ui.expectModal(
            [](QDialog& d) {
                d.findChild<QPushButton*>(QStringLiteral("cmdVoltar"))->click();
                return int(d.result());
            },
            QStringLiteral("frmGrupos"));
        s.click("cmdGrupos");
        QCOMPARE(s.ui.pendingExpectations(), 0);
        QVERIFY(s.ui.failures().isEmpty());
    }

    void closingAsksAboutAPendingName() {
        Screen s(kPeople, kGroups);
        openEditor(s, kMenu, kWindow, [&](Editor& e) {
            e.click("cmdNovo");
            e.type(QStringLiteral("Vôlei"));
            s.ui.expectMessage(QStringLiteral("Deseja salvar as alterações ?"), Answer::Yes);
        });
        QCOMPARE(groupName(s, 6), QStringLiteral("Vôlei"));
        QVERIFY(chooser(s, "cmbGrupos").contains(QStringLiteral("Vôlei")));
        QVERIFY(s.ui.failures().isEmpty());
    }
};

QTEST_MAIN(TstReferenceGrupos)
#include "tst_reference_grupos.moc"
