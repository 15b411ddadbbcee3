// The shown person: every column in its control, memberships, occurrences, the counter, the
// show/hide of the inputs, change tracking and the column list.
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

class TstPersonBinding : public QObject {
    Q_OBJECT

  private slots:
    // Person 7 fills every column and person 8 is a second row, so the counter reads 1 / 2. The
    // setup SQL disables group 2 with situacao='d', links person 7 to groups 1 and 2, and gives
    // person 7 two occurrences. Each row's third element appends column assignments, each led by a
    // comma.
    void everyColumnInItsControl() {
        Screen s(
            {{7, QStringLiteral("JOSÉ DA SILVA"),
              QStringLiteral(",sexo='F',logradouro='R.',rua='DAS FLORES',numero_casa='12',"
                             "complemento='AP 3',cidade='RECIFE',estado='PE',pais='BRASIL',"
                             "cep='50010-120',bairro='BOA VISTA',ddd='81',telefone1='3222-1111',"
                             "telefone2='3222-2222',fax='3222-3333',celular='99999-0000',"
                             "email='jose@x.com.br',observacao='SÓCIO FUNDADOR',sel='S',"
                             "matricula='M-77',dtnascimento=#5/12/1970#,dtcadastro=#2/1/2003#,"
                             "dtadesao=#4/3/2005#,campo1='um',campo12='doze'")},
             {8, QStringLiteral("OUTRA PESSOA")}},
            {QStringLiteral("update GRUPOS set situacao='d' where numero=2"),
             QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) "
                            "values (7,1)"),
             QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) "
                            "values (7,2)"),
             QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,"
                            "obs_ocorrencia) values (7,1,'primeira')"),
             QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,"
                            "obs_ocorrencia) values (7,2,'segunda')")});
        // The screen already shows the first person right after it is built. CmdNavegPri must then
        // return true and keep the inputs shown, so moving to the row already shown changes
        // nothing.
        QVERIFY(s.inputsShown());  // the first person is shown at start
        QVERIFY(s.screen().CmdNavegPri());
        QVERIFY(s.inputsShown());
        // Dates stored as #m/d/y# literals are shown day first. For example, #2/1/2003# shows as
        // 01/02/2003 and #5/12/1970# as 12/05/1970. campo2 has no value, so its input must be
        // empty.
        const std::pair<const char*, const char*> expected[] = {
            {"lblNseq", "7"},
            {"lblDtCadastro", "01/02/2003"},
            {"txtNome", "JOSÉ DA SILVA"},
            {"txtNascimento", "12/05/1970"},
            {"cmbSexo", "F"},
            {"txtTel", "3222-1111"},
            {"txttel2", "3222-2222"},
            {"txtFax", "3222-3333"},
            {"txtDDD", "81"},
            {"txtCelular", "99999-0000"},
            {"txtEmail", "jose@x.com.br"},
            {"cmbLogr", "R."},
            {"txtEnder", "DAS FLORES"},
            {"txtNumeroCasa", "12"},
            {"txtComplemento", "AP 3"},
            {"txtCidade", "RECIFE"},
            {"txtEstado", "PE"},
            {"txtCep", "50010-120"},
            {"txtBairro", "BOA VISTA"},
            {"txtPais", "BRASIL"},
            {"txtDesc", "SÓCIO FUNDADOR"},
            {"txtCampo1", "um"},
            {"txtCampo2", ""},
            {"txtCampo12", "doze"},
            {"txtMatricula", "M-77"},
            {"txtdtAdmissao", "03/04/2005"},
            {"lblFotoNum", "1"},
        };
        // Each failure message carries the control name and the text the control actually holds,
        // so a mismatch points straight at the column.
        for (const auto& [name, value] : expected)
            QVERIFY2(s.text(name) == QString::fromUtf8(value),
                     qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + s.text(name)));
        // A stored sel of 'S' must come out as a ticked box.
        QVERIFY(s.c<QCheckBox>("chkSel")->isChecked());
        // The disabled group 2 is not listed.
        QCOMPARE(s.groupsShown(), QStringList{QStringLiteral("CLIENTES")});
        // The first list item holds group number 1 in Qt::UserRole. The item's text alone would
        // not identify the group, so the number is checked separately.
        QCOMPARE(s.c<QListWidget>("lstGrupos")->item(0)->data(Qt::UserRole).toInt(), 1);
        // The occurrences of the person, on the last one.
        const db::Recordset* occ = s.occurrences();
        // Both inserted occurrences are read, and the record current afterwards is the last one,
        // 'segunda'.
        QCOMPARE(occ->recordCount(), 2);
        QCOMPARE(occ->value(QStringLiteral("obs_ocorrencia")).toString(),
                 QStringLiteral("segunda"));
        // The counter label carries leading blanks before "1 / 2", so the comparison is on the
        // whole padded text.
        QCOMPARE(s.c<QLabel>("pwbTotal")->text(), QStringLiteral("         1 / 2"));
        // Nothing has been edited since the load, so save must stay off. Delete and the SELECIONAR
        // tool are on because a stored person is shown.
        QVERIFY(!s.saveEnabled());
        QVERIFY(s.enabled("cmdExcluir"));
        QVERIFY(s.tool("SELECIONAR")->isEnabled());
        QVERIFY(!s.screen().isNew());
        QVERIFY(!s.screen().nameChanged());
        QVERIFY(s.ui.messages().isEmpty());
    }

    void valuesTheControlsCannotTake_data() {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sexo in lower case") << ",sexo='m'"
                                            << "cmbSexo"
                                            << "<none>";
        QTest::newRow("sexo M") << ",sexo='M'"
                                << "cmbSexo"
                                << "M";
        QTest::newRow("cep without hyphen") << ",cep='01310100'"
                                            << "txtCep"
                                            << "     -   ";
        QTest::newRow("cep of blanks") << ",cep='     -   '"
                                       << "txtCep"
                                       << "00000-000";
        QTest::newRow("cep with a letter") << ",cep='0131A-100'"
                                           << "txtCep"
                                           << "00000-000";
        QTest::newRow("unknown street type") << ",logradouro='Xyz.'"
                                             << "cmbLogr"
                                             << "<none>";
        QTest::newRow("no street type") << ""
                                        << "cmbLogr"
                                        << "<none>";
        QTest::newRow("no birth date") << ""
                                       << "txtNascimento"
                                       << "  /  /    ";
        QTest::newRow("no registration date") << ""
                                              << "lblDtCadastro"
                                              << "";
    }
    // Whatever the control makes of an odd value, the load itself must not count as an edit, so
    // save stays disabled.
    void valuesTheControlsCannotTake() {
        QFETCH(QString, columns);
        QFETCH(QString, control);
        QFETCH(QString, shown);
        // The control name is fetched as a QString and passed to the fixture as Latin-1 bytes.
        Screen s({{1, QStringLiteral("ANA"), columns}});
        s.screen().CmdNavegPri();
        QCOMPARE(s.text(control.toLatin1().constData()), shown);
        QVERIFY(!s.saveEnabled());
    }

    // Loading the row already shown, without forcing, must not discard typing. The typed 1234 and
    // the enabled save both survive.
    void theShownRowIsNotReloaded() {
        Screen s({{1, QStringLiteral("ANA")}, {2, QStringLiteral("BIA")}});
        s.screen().CmdNavegPri();
        s.set("txtTel", QStringLiteral("1234"));
        QVERIFY(s.saveEnabled());
        s.screen().Carrega_Pessoa();  // the row already shown
        QCOMPARE(s.text("txtTel"), QStringLiteral("1234"));
        QVERIFY(s.saveEnabled());
    }

    // Work done behind the screen (a mark, a membership, an occurrence) shows only when the
    // shown row is read again on purpose; the next save then keeps it instead of writing the
    // old mark back.
    void forcedReloadReadsTheShownRowAgain() {
        // The mark, a group link and an occurrence are written straight to the database, bypassing
        // the screen. Only a forced reload may show them.
        Screen s({{1, QStringLiteral("ANA")}, {2, QStringLiteral("BIA")}});
        s.screen().CmdNavegPri();
        auto* sel = s.c<QCheckBox>("chkSel");
        QVERIFY(!sel->isChecked());
        QVERIFY(s.groupsShown().isEmpty());
        s.db()->execute(QStringLiteral("update CLIENTES set sel='S' where numero=1"));
        s.db()->execute(QStringLiteral(
            "insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values (1,1)"));
        s.db()->execute(
            QStringLiteral("insert into OCORRENCIAS (numero_cliente,"
                           "numero_ocorrencia,obs_ocorrencia) values (1,1,'nova')"));
        // The unforced call on the same row still shows the stale mark and no groups.
        s.screen().Carrega_Pessoa();  // the same row: left as it stands
        QVERIFY(!sel->isChecked());
        QVERIFY(s.groupsShown().isEmpty());
        // The edit to txtBairro is made before the forced reload, so the test also shows that a
        // forced reload drops pending typing. The value returns to the stored empty one and save
        // goes off.
        s.set("txtBairro", QStringLiteral("CENTRO"));
        s.screen().Carrega_Pessoa(true);
        QVERIFY(sel->isChecked());
        QCOMPARE(s.groupsShown(), QStringList{QStringLiteral("CLIENTES")});
        QCOMPARE(s.occurrences()->recordCount(), 1);
        QCOMPARE(s.text("txtBairro"), QString());  // read as stored; the caller asked first
        QVERIFY(!s.saveEnabled());
        // The forced reload keeps the position: still number 1, still 1 of 2.
        QCOMPARE(s.text("lblNseq"), QStringLiteral("1"));
        QCOMPARE(s.counter(), QStringLiteral("1 / 2"));
        // The save after a new edit writes bairro. It must keep the 'S' written behind the screen
        // and the single group link rather than restoring what was shown before the reload.
        s.set("txtBairro", QStringLiteral("NORTE"));
        s.click("cmdGravar");
        QCOMPARE(s.stored(1, QStringLiteral("sel")).toString(), QStringLiteral("S"));
        QCOMPARE(s.stored(1, QStringLiteral("bairro")).toString(), QStringLiteral("NORTE"));
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS")), 1);
        QVERIFY(s.ui.failures().isEmpty());
    }

    void readOnlyTypingNeverEnablesSave() {
        // The third constructor argument writes the readonly setting for this screen.
        Screen s({{1, QStringLiteral("ANA")}}, {},
                 [] { settings::writeBool(QStringLiteral("readonly"), true); });
        s.screen().CmdNavegPri();
        QVERIFY(s.inputsShown());
        // Typing a name and ticking the mark must not enable save. New and delete are off, and the
        // read-only label is visible.
        s.set("txtNome", QStringLiteral("OUTRA"));
        s.c<QCheckBox>("chkSel")->click();
        QVERIFY(!s.saveEnabled());
        QVERIFY(!s.enabled("cmdNovo"));
        QVERIFY(!s.enabled("cmdExcluir"));
        QVERIFY(s.c("lblReadOnly")->isVisibleTo(s.w));
    }

    // The person shown has a mark and a city. Starting a new person clears the inputs to their
    // empty text or masks but leaves the mark ticked.
    void newPersonKeepsTheMarkOfTheShownOne() {
        Screen s({{1, QStringLiteral("ANA"), QStringLiteral(",sel='S',cidade='X'")}});
        s.screen().CmdNavegPri();
        s.screen().cmdNovo();
        QVERIFY(s.c<QCheckBox>("chkSel")->isChecked());
        QCOMPARE(s.text("txtNome"), QString());
        QCOMPARE(s.text("txtNascimento"), QStringLiteral("  /  /    "));
        QCOMPARE(s.text("txtCep"), QStringLiteral("     -   "));
        QCOMPARE(s.text("lblNseq"), QString());
        QCOMPARE(s.text("lblDtCadastro"), QString());
        QVERIFY(!s.enabled("cmdExcluir"));
        QVERIFY(s.screen().isNew());
    }

    void emptySelection() {
        // With no rows the counter reads 0 / 0 and the inputs are hidden. New, next and the search
        // field stay usable, and a move or a new person raises no message.
        Screen s({});
        QCOMPARE(s.c<QLabel>("pwbTotal")->text(), QStringLiteral("         0 / 0"));
        QVERIFY(!s.inputsShown());
        QVERIFY(!s.enabled("cmdContatoEnvEmail"));
        QVERIFY(s.enabled("cmdNovo"));
        QVERIFY(s.enabled("CmdNavegProx"));
        QVERIFY(s.c("txtProcurar")->isVisibleTo(s.w));
        s.screen().CmdNavegProx();  // nothing to move to, nothing fails
        QVERIFY(!s.inputsShown());
        s.screen().cmdNovo();
        QVERIFY(s.inputsShown());
        QVERIFY(s.ui.messages().isEmpty());
    }

    // The free-field titles read as the database names them: blanks a fixed-width copy of the
    // names carries (as older start-ups wrote into new databases) are not shown.
    void freeFieldTitlesUnpadded_data() {
        // Each value is SQL text, either a quoted literal or Null, placed straight into an update
        // of PARAMETROS.
        QTest::addColumn<QString>("stored");  // SQL text of PARAMETROS.campo1
        QTest::addColumn<QString>("title");
        // A stored title gets a colon after its trailing blanks are dropped, so 'Empresa   ' shows
        // as Empresa:. A title that is blank or Null falls back to Campo1 with no colon.
        QTest::newRow("as typed") << "'Profissão'"
                                  << "Profissão:";
        QTest::newRow("padded to ten") << "'Empresa   '"
                                       << "Empresa:";
        QTest::newRow("blanks only") << "'          '"
                                     << "Campo1";
        QTest::newRow("null") << "Null"
                              << "Campo1";
    }
    void freeFieldTitlesUnpadded() {
        QFETCH(QString, stored);
        QFETCH(QString, title);
        Screen s({{1, QStringLiteral("ANA")}},
                 {QStringLiteral("update PARAMETROS set campo1=") + stored});
        QCOMPARE(s.text("lblCampo1"), title);
        // The title ends where its input begins.
        QCOMPARE(s.c("lblCampo1")->geometry().right() + 1, s.c("txtCampo1")->x());
    }

    void columnList() {
        Screen s({{1, QStringLiteral("ANA")}});
        // Double-clicking the free-field title writes Campos.txt into the sandbox temp folder and
        // opens it.
        QTest::mouseDClick(s.c("lblCampo1"), Qt::LeftButton);
        const QString file = s.box.tempFolder + QStringLiteral("/Campos.txt");
        // The file is read as Latin-1 and split on CRLF, with empty lines dropped, so a trailing
        // line break adds no line.
        const QStringList lines = QString::fromLatin1(Sandbox::readFile(file))
                                      .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // There is one line per field of the rows. Each line joins three parts with "  |  ", and
        // the first three lines are compared verbatim.
        QCOMPARE(lines.size(), s.rs()->fieldCount());
        QCOMPARE(lines[0], QStringLiteral("n.cadast.  |  numero  |  numero"));
        QCOMPARE(lines[1], QStringLiteral("nome  |  nome  |  nome"));
        QCOMPARE(lines[2], QStringLiteral("observação  |  observacao  |  nome_sem_acento"));
        // Exactly one URL is opened, and it is the local path of the written file.
        QCOMPARE(s.ui.openedUrls().size(), 1);
        QCOMPARE(s.ui.openedUrls().first().toLocalFile(), QFileInfo(file).absoluteFilePath());
    }
};

QTEST_MAIN(TstPersonBinding)
#include "tst_person_binding.moc"
