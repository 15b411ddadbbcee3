// A person's save is one whole: the person and the group links together. When the links cannot
// be written, nothing of the save is (a new person is not added, a changed one keeps its old
// values), the screen keeps what was typed, and saving again once the cause is gone writes all.
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {

// The group links refused by the file itself, as a full disk or a damaged index would.
void refuseGroupLinks(Screen& s, bool refuse) {
    s.db()->execute(
        refuse ? QStringLiteral("CREATE TRIGGER teste_recusa BEFORE INSERT ON CLIENTES_GRUPOS "
                                "BEGIN SELECT RAISE(ABORT, 'vínculo recusado'); END")
               : QStringLiteral("DROP TRIGGER teste_recusa"));
}

void joinFirstGroup(Screen& s) {
    s.c<QComboBox>("cmbGrupos")->setCurrentIndex(0);
    s.click("cmdGrupoEntrar");
}

}  // namespace

class TstWholeSave : public QObject {
    Q_OBJECT

  private slots:
    void newPersonWithAGroup() {
        Screen s({Row(1, QStringLiteral("ANA"))});
        refuseGroupLinks(s, true);
        s.click("cmdNovo");
        s.set("txtNome", QStringLiteral("BRUNO"));
        joinFirstGroup(s);  // a new person joins when saved
        s.ui.expectMessage(QStringLiteral("Não foi possível salvar os dados desta pessoa.\r"));
        s.click("cmdGravar");
        s.ui.verifyDone();
        QVERIFY2(s.ui.lastMessage().text.contains(QStringLiteral("vínculo recusado")),
                 qPrintable(s.ui.lastMessage().text));
        QCOMPARE(s.people(), 1);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 0);
        QCOMPARE(s.text("txtNome"), QStringLiteral("BRUNO"));
        QCOMPARE(s.text("lblNseq"), QString());
        QVERIFY(s.saveEnabled());
        QCOMPARE(s.rs()->recordCount(), 1);

        refuseGroupLinks(s, false);
        s.click("cmdGravar");
        s.ui.verifyDone();
        QCOMPARE(s.people(), 2);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS g inner join "
                                        "CLIENTES c on c.numero=g.numero_cliente where "
                                        "c.nome='BRUNO'")),
                 1);
        QCOMPARE(s.rs()->recordCount(), 2);
        QCOMPARE(s.text("txtNome"), QStringLiteral("BRUNO"));
        QVERIFY(!s.saveEnabled());
    }

    void changedPersonWithAGroup() {
        Screen s({Row(1, QStringLiteral("ANA")), Row(2, QStringLiteral("BIA"))});
        s.click("CmdNavegProx");
        QCOMPARE(s.text("txtNome"), QStringLiteral("BIA"));
        refuseGroupLinks(s, true);
        // A saved person joins at once: refused, the group stays listed, to be written on save.
        s.ui.expectMessage(QStringLiteral("vínculo recusado"));
        joinFirstGroup(s);
        s.ui.verifyDone();
        QCOMPARE(s.groupsShown().size(), 1);
        s.set("txtNome", QStringLiteral("BIA LIMA"));
        s.ui.expectMessage(QStringLiteral("Não foi possível salvar os dados desta pessoa.\r"));
        s.click("cmdGravar");
        s.ui.verifyDone();
        QCOMPARE(s.stored(2, QStringLiteral("nome")).toString(), QStringLiteral("BIA"));
        QCOMPARE(s.text("txtNome"), QStringLiteral("BIA LIMA"));
        QVERIFY(s.saveEnabled());
        QCOMPARE(s.rs()->absolutePosition(), 1);

        refuseGroupLinks(s, false);
        s.click("cmdGravar");
        s.ui.verifyDone();
        QCOMPARE(s.stored(2, QStringLiteral("nome")).toString(), QStringLiteral("BIA LIMA"));
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                        "numero_cliente=2")),
                 1);
        QCOMPARE(s.text("txtNome"), QStringLiteral("BIA LIMA"));
    }
};

QTEST_MAIN(TstWholeSave)
#include "tst_whole_save.moc"
