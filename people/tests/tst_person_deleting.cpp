// Deleting the shown person: the question, memberships, occurrences and photo files, the
// screen afterwards and the Delete key.
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

namespace {
// Group 2 is disabled. Person 12 is linked to groups 1 and 2 and has two occurrences, while person
// 120 has one link and one occurrence. After deleting 12, one of each must remain.
const QStringList kLinksOf12 = {
    QStringLiteral("update GRUPOS set situacao='d' where numero=2"),
    QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (12,1)"),
    QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (12,2)"),
    QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (120,1)"),
    QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia) values (12,1)"),
    QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia) values (12,2)"),
    QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia) values (120,1)"),
};
}

class TstPersonDeleting : public QObject {
    Q_OBJECT

  private slots:
    void deletesThePersonAndWhatIsHis() {
        Screen s({{12, QStringLiteral("DOZE")}, {120, QStringLiteral("CENTO E VINTE")}},
                 kLinksOf12);
        // Photo files live under imagens/Telmora in the data folder, named by the zero-padded
        // person number, P and an index.
        const QString images = s.box.dataFolder + QStringLiteral("imagens/Telmora/");
        QVERIFY(QFileInfo(images).isDir());
        // For person 12 there are P01, P02, an upper-case P99.JPG, a three-digit P100 and a .bmp.
        // Person 120's file shares the digits 12. Only the .bmp of 12 and 120's photo may survive.
        for (const char* f : {"00012P01.jpg", "00012P02.jpg", "00012P99.JPG", "00120P01.jpg",
                              "00012P100.jpg", "00012P01.bmp"})
            Sandbox::writeFile(images + QString::fromLatin1(f), "foto");
        s.screen().CmdNavegPri();
        // The photo label is given text so the test can see that the deletion clears it.
        s.c<QLabel>("imgFoto")->setText(QStringLiteral("foto 1"));
        // The question carries the name between two blanks on each side, and Yes confirms.
        s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir  DOZE  ?"), Answer::Yes);
        s.click("cmdExcluir");
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        // The question has a padded title, Yes and No buttons, and No as the default, so a stray
        // Enter keeps the person.
        const auto question = s.ui.lastMessage();
        QCOMPARE(question.title, QStringLiteral("    TELMORA"));
        QCOMPARE(question.buttons, ui::Buttons::YesNo);
        QCOMPARE(question.defaultButton, Answer::No);

        QCOMPARE(s.people(), 1);
        // No row with number 12 is left.
        QCOMPARE(s.stored(12, "nome").toString(), QStringLiteral("<no person>"));
        // The link to disabled group 2 goes too, though the screen never listed it.
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                        "numero_cliente=12")),
                 0);  // also the disabled group, which was never listed
        QCOMPARE(s.count(QStringLiteral("select count(*) from OCORRENCIAS where "
                                        "numero_cliente=12")),
                 0);
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 1);
        QCOMPARE(s.count(QStringLiteral("select count(*) from OCORRENCIAS")), 1);
        // Every photo of person 12, photo 100 too, and nobody else's.
        const QStringList left = QDir(images).entryList(QDir::Files, QDir::Name);
        QCOMPARE(left,
                 (QStringList{QStringLiteral("00012P01.bmp"), QStringLiteral("00120P01.jpg")}));
        QCOMPARE(s.text("imgFoto"), QString());
        // Nobody is shown until the user moves; the count is right.
        QVERIFY(!s.inputsShown());
        QCOMPARE(s.counter().section(QLatin1Char('/'), 1).trimmed(), QStringLiteral("1"));
        QVERIFY(!s.enabled("cmdExcluir"));
        s.click("CmdNavegProx");
        QCOMPARE(s.text("txtNome"), QStringLiteral("CENTO E VINTE"));
        QCOMPARE(s.counter(), QStringLiteral("1 / 1"));
    }

    void answerNoKeepsEverything() {
        // Answering No leaves the person, all three occurrences and the screen as they were.
        Screen s({{12, QStringLiteral("DOZE")}}, kLinksOf12);
        s.screen().CmdNavegPri();
        s.ui.expectMessage(QStringLiteral("excluir"), Answer::No);
        s.click("cmdExcluir");
        s.ui.verifyDone();
        QCOMPARE(s.people(), 1);
        QCOMPARE(s.count(QStringLiteral("select count(*) from OCORRENCIAS")), 3);
        QVERIFY(s.inputsShown());
        QCOMPARE(s.text("txtNome"), QStringLiteral("DOZE"));
    }

    void deletingTheOnlyPerson() {
        // Deleting the only person leaves 0 / 0. Moves find nobody and fail nothing, and New still
        // opens the inputs.
        Screen s({{1, QStringLiteral("ÚNICA")}});
        s.screen().CmdNavegPri();
        s.ui.expectMessage(QStringLiteral("ÚNICA"), Answer::Yes);
        s.click("cmdExcluir");
        QCOMPARE(s.people(), 0);
        QCOMPARE(s.c<QLabel>("pwbTotal")->text(), QStringLiteral("         0 / 0"));
        QCOMPARE(s.screen().total(), 0);
        QVERIFY(!s.inputsShown());
        // Moves find nobody; a new person can still be started.
        s.click("CmdNavegUlt");
        s.click("CmdNavegPri");
        QVERIFY(!s.inputsShown());
        s.click("cmdNovo");
        QVERIFY(s.inputsShown());
        QVERIFY(s.ui.failures().isEmpty());
    }

    void deletingTheLastRowThenMovingOn() {
        // After the last of three rows is deleted, a move to the last row lands on B as 2 / 2, so
        // the total and positions follow the deletion.
        Screen s({{1, QStringLiteral("A")}, {2, QStringLiteral("B")}, {3, QStringLiteral("C")}});
        s.screen().CmdNavegUlt();
        s.ui.expectMessage(QStringLiteral("C"), Answer::Yes);
        s.click("cmdExcluir");
        QCOMPARE(s.screen().total(), 2);
        s.click("CmdNavegUlt");
        QCOMPARE(s.text("txtNome"), QStringLiteral("B"));
        QCOMPARE(s.counter(), QStringLiteral("2 / 2"));
    }

    // Delete asks the deletion question when focus is on a date or code input, a button or the
    // group list. In the name or observation inputs it edits text instead.
    void deleteKey_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("asks");
        QTest::newRow("date input") << "txtNascimento" << true;
        QTest::newRow("postal code") << "txtCep" << true;
        QTest::newRow("button") << "CmdNavegProx" << true;
        QTest::newRow("groups list") << "lstGrupos" << true;
        QTest::newRow("name input") << "txtNome" << false;
        QTest::newRow("observation") << "txtDesc" << false;
    }
    void deleteKey() {
        QFETCH(QString, focus);
        QFETCH(bool, asks);
        Screen s({{1, QStringLiteral("ANA")}, {2, QStringLiteral("BIA")}});
        s.screen().CmdNavegPri();
        const QByteArray name = focus.toLatin1();
        s.focus(name.constData());
        // The cursor is put at the start of any line edit, so Delete in txtNome removes the first
        // letter: ANA becomes NA.
        if (auto* e = s.w->findChild<QLineEdit*>(focus)) e->setCursorPosition(0);
        if (asks) s.ui.expectMessage(QStringLiteral("ANA"), Answer::No);
        s.key(Qt::Key_Delete);
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.ui.messages().size(), asks ? 1 : 0);
        if (focus == QLatin1String("txtNome")) QCOMPARE(s.text("txtNome"), QStringLiteral("NA"));
        // With No answered, or with no question at all, both people stay.
        QCOMPARE(s.people(), 2);
    }

    void nothingToDeleteForANewPerson() {
        Screen s({{1, QStringLiteral("ANA")}});
        s.screen().CmdNavegPri();
        // A new unsaved person cannot be deleted. Delete in the date input is swallowed and
        // cmdExcluir called directly asks nothing.
        s.screen().cmdNovo();
        QVERIFY(!s.enabled("cmdExcluir"));
        s.focus("txtNascimento");
        s.key(Qt::Key_Delete);  // consumed, nothing asked
        s.screen().cmdExcluir();
        QVERIFY(s.ui.messages().isEmpty());
        QCOMPARE(s.people(), 1);
        // Leaving the unsaved person for a saved one makes deleting possible again.
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        s.click("CmdNavegPri");
        QVERIFY(s.enabled("cmdExcluir"));
    }
};

QTEST_MAIN(TstPersonDeleting)
#include "tst_person_deleting.moc"
