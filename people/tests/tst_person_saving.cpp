// New person and save: the checks and their messages in order, numbering, the columns written,
// memberships, the checks while typing, the key filters and the copy buttons.
#include <QClipboard>
#include <QGuiApplication>

#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;
using ui::Answer;

namespace {
// Two people whose registrations M1 and M2 are the values that the repetition checks collide with.
const QList<Row> kTwo = {{1, QStringLiteral("ANA LIMA"), QStringLiteral(",matricula='M1'")},
                         {2, QStringLiteral("BIA SOUZA"), QStringLiteral(",matricula='M2'")}};
}

// Each slot opens its own Screen, so saved rows, settings and messages from one test never reach
// another.
class TstPersonSaving : public QObject {
    Q_OBJECT

  private slots:
    // The statements given to the fixture set the defaults for new people (city, state, country,
    // group 3) and add the street type numbered 13 that the combo offers.
    void newPersonIsSavedWithEveryColumn() {
        Screen s(kTwo, {QStringLiteral("update PARAMETROS set cidade='RECIFE',estado='PE',"
                                       "pais='BRASIL',grupo=3"),
                        QStringLiteral("insert into LOGRADOUROS (numero,nome) values "
                                       "(13,'Rodovia')")});
        s.screen().CmdNavegPri();
        // A new person starts with the defaults from PARAMETROS, the default group listed and the
        // focus on the name.
        s.click("cmdNovo");
        QVERIFY(s.screen().isNew());
        QCOMPARE(s.text("txtCidade"), QStringLiteral("RECIFE"));
        QCOMPARE(s.text("txtEstado"), QStringLiteral("PE"));
        QCOMPARE(s.text("txtPais"), QStringLiteral("BRASIL"));
        QCOMPARE(s.groupsShown(), QStringList{QStringLiteral("FUNCIONÁRIOS")});
        QCOMPARE(s.w->focusWidget(), s.c("txtNome"));

        // The apostrophe and accent here become "Joao D´Avila" in nome_sem_acento, the same
        // folding the search criterion uses.
        s.set("txtNome", QStringLiteral("João D'Ávila"));
        // dominio takes the text after the @, keeping its case: "Exemplo.com.br".
        s.set("txtEmail", QStringLiteral("joao@Exemplo.com.br"));
        // Day comes first: 02/03/1980 is stored as 2 March 1980.
        s.set("txtNascimento", QStringLiteral("02/03/1980"));
        s.set("txtDesc", QStringLiteral("novo sócio"));
        s.set("txtCampo3", QStringLiteral("três"));
        s.set("txtMatricula", QStringLiteral("M3"));
        // Index 1 of the sex combo is stored as "M".
        s.c<QComboBox>("cmbSexo")->setCurrentIndex(1);
        s.c<QComboBox>("cmbLogr")->setCurrentIndex(s.c<QComboBox>("cmbLogr")->findText("Rodovia"));
        s.click("cmdGravar");
        QVERIFY(s.ui.failures().isEmpty());

        // The next free number after 1 and 2 is 3, shown in lblNseq and used as the key in the
        // stored() lookups below.
        QCOMPARE(s.people(), 3);
        QCOMPARE(s.text("lblNseq"), QStringLiteral("3"));
        QCOMPARE(s.text("lblDtCadastro"), QStringLiteral("15/03/2024"));
        QCOMPARE(s.stored(3, "nome").toString(), QStringLiteral("João D'Ávila"));
        QCOMPARE(s.stored(3, "nome_sem_acento").toString(), QStringLiteral("Joao D´Avila"));
        QCOMPARE(s.stored(3, "dominio").toString(), QStringLiteral("Exemplo.com.br"));
        QCOMPARE(s.stored(3, "dtcadastro").toDateTime().date(), QDate(2024, 3, 15));
        QCOMPARE(s.stored(3, "dtnascimento").toDateTime().date(), QDate(1980, 3, 2));
        // An admission date left blank is stored as null.
        QVERIFY(s.stored(3, "dtadesao").isNull());
        QCOMPARE(s.stored(3, "sexo").toString(), QStringLiteral("M"));
        QCOMPARE(s.stored(3, "logradouro").toString(), QStringLiteral("Rodovia"));
        QCOMPARE(s.stored(3, "cidade").toString(), QStringLiteral("RECIFE"));
        QCOMPARE(s.stored(3, "campo3").toString(), QStringLiteral("três"));
        QCOMPARE(s.stored(3, "observacao").toString(), QStringLiteral("novo sócio"));
        // The selection flag of a new person is stored as "N".
        QCOMPARE(s.stored(3, "sel").toString(), QStringLiteral("N"));
        QCOMPARE(s.stored(3, "matricula").toString(), QStringLiteral("M3"));
        // An empty telephone is saved as "0", and the input says so.
        QCOMPARE(s.stored(3, "telefone1").toString(), QStringLiteral("0"));
        QCOMPARE(s.text("txtTel"), QStringLiteral("0"));
        // An empty postal code is kept as the empty mask.
        QCOMPARE(s.stored(3, "cep").toString(), QStringLiteral("     -   "));
        // The default group is written with the person.
        QCOMPARE(s.count(QStringLiteral("select count(*) from CLIENTES_GRUPOS where "
                                        "numero_cliente=3 and numero_grupo=3")),
                 1);
        // The saved person is the current row, the last of the set.
        QCOMPARE(s.counter(), QStringLiteral("3 / 3"));
        // Positions count from 0, so 2 is the third row, the one just appended.
        QCOMPARE(s.rs()->absolutePosition(), 2);
        QVERIFY(!s.saveEnabled());
        QVERIFY(s.enabled("cmdExcluir"));
        QVERIFY(!s.screen().isNew());
        // A successful save opens no message box. It reports only through the single strip.
        QCOMPARE(s.ui.messages().size(), 0);
        QCOMPARE(s.strips(), 1);  // "Dados foram salvos !"
    }

    // Each row sets one input to a value that must be refused. repetir_nome and repetir_matricula
    // are false only in the rows where a repeat must be refused. 31/04/2004 and 29/02/2003 are not
    // real dates. The name comparison ignores case.
    void refusedSaves_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("repetirNome");
        QTest::addColumn<bool>("repetirMatricula");
        QTest::addColumn<QString>("message");
        QTest::newRow("name of spaces")
            << "txtNome"
            << "   " << true << true << "Preencha o nome obrigatóriamente.";
        QTest::newRow("repeated name")
            << "txtNome"
            << "ANA LIMA" << false << true << "Este nome já existe no banco de dados !";
        QTest::newRow("repeated name, other case")
            << "txtNome"
            << "ana lima" << false << true << "Este nome já existe no banco de dados !";
        QTest::newRow("repeated registration")
            << "txtMatricula"
            << "M2" << true << false << "Esta matrícula já existe no banco de dados !";
        QTest::newRow("birth date") << "txtNascimento"
                                    << "31/04/2004" << true << true << "Data nascimento inválida";
        QTest::newRow("admission date") << "txtdtAdmissao"
                                        << "29/02/2003" << true << true << "Data adesão inválida";
    }
    // Every refusal shows one Ok message and writes nothing: two people remain, the screen stays
    // new with saving enabled, no number is shown and no strip appears.
    void refusedSaves() {
        QFETCH(QString, input);
        QFETCH(QString, value);
        QFETCH(bool, repetirNome);
        QFETCH(bool, repetirMatricula);
        QFETCH(QString, message);
        Screen s(kTwo, {}, [&] {
            settings::writeBool(QStringLiteral("repetir_nome"), repetirNome);
            settings::writeBool(QStringLiteral("repetir_matricula"), repetirMatricula);
        });
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("NOVA PESSOA"));
        // The name is filled first, so only the row's own input can cause the refusal.
        s.set(input.toLatin1().constData(), value);
        s.ui.expectMessage(message);
        s.click("cmdGravar");
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.ui.lastMessage().text, message);
        QCOMPARE(s.ui.lastMessage().buttons, ui::Buttons::Ok);
        QCOMPARE(s.people(), 2);
        QVERIFY(s.saveEnabled());
        QVERIFY(s.screen().isNew());
        QCOMPARE(s.text("lblNseq"), QString());
        QCOMPARE(s.strips(), 0);
    }

    // With no setting written, a repeated name in another case is asked with Yes/No instead of
    // refused. No leaves the count at 2, and Yes saves a third person.
    void repeatedNameAsked() {
        Screen s(kTwo);
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("Ana Lima"));
        s.ui.expectMessage(QStringLiteral("Já existe este nome"), Answer::No);
        s.click("cmdGravar");
        QCOMPARE(s.people(), 2);
        QCOMPARE(s.ui.lastMessage().text,
                 QStringLiteral(
                     "Já existe este nome no banco de dados.\nDeseja incluir outro mesmo assim ?"));
        QCOMPARE(s.ui.lastMessage().buttons, ui::Buttons::YesNo);
        s.ui.expectMessage(QStringLiteral("Já existe este nome"), Answer::Yes);
        s.click("cmdGravar");
        s.ui.verifyDone();
        QCOMPARE(s.people(), 3);
        QCOMPARE(s.stored(3, "nome").toString(), QStringLiteral("Ana Lima"));
    }

    // Two stored ANAs and repeats refused. Saving person 1 without touching the name runs no name
    // check, so the bairro is written.
    void existingPersonWithoutNameChangeIsNotChecked() {
        Screen s({{1, QStringLiteral("ANA")}, {2, QStringLiteral("ANA")}}, {},
                 [] { settings::writeBool(QStringLiteral("repetir_nome"), false); });
        s.screen().CmdNavegPri();
        s.set("txtBairro", QStringLiteral("CENTRO"));
        s.click("cmdGravar");  // no message expected
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.stored(1, "bairro").toString(), QStringLiteral("CENTRO"));
        // The name edited and typed back to itself is checked, and person 2 is another ANA.
        s.set("txtNome", QStringLiteral("ANAX"));
        s.set("txtNome", QStringLiteral("ANA"));
        QVERIFY(s.screen().nameChanged());
        s.ui.expectMessage(QStringLiteral("Este nome já existe"));
        s.click("cmdGravar");
        s.ui.verifyDone();
    }

    // A registration typed away and back still counts as changed, but the person's own M1 is not
    // taken as a repeat.
    void ownRegistrationNumberTypedBack() {
        Screen s(kTwo, {}, [] { settings::writeBool(QStringLiteral("repetir_matricula"), false); });
        s.screen().CmdNavegPri();
        s.set("txtMatricula", QStringLiteral("M9"));
        s.set("txtMatricula", QStringLiteral("M1"));
        QVERIFY(s.screen().registrationChanged());
        s.click("cmdGravar");  // its own number is no repetition
        QVERIFY(s.ui.failures().isEmpty());
        QVERIFY(!s.saveEnabled());
        QCOMPARE(s.stored(1, "matricula").toString(), QStringLiteral("M1"));
        // Another person's number is.
        s.set("txtMatricula", QStringLiteral("M2"));
        s.ui.expectMessage(QStringLiteral("Esta matrícula já existe no banco de dados !"));
        s.click("cmdGravar");
        s.ui.verifyDone();
        // The refused M2 leaves the stored value at M1.
        QCOMPARE(s.stored(1, "matricula").toString(), QStringLiteral("M1"));
        // With repetitions allowed, any number goes without a question.
        s.program->settings().repetir_matricula = true;
        s.click("cmdGravar");
        QCOMPARE(s.stored(1, "matricula").toString(), QStringLiteral("M2"));
    }

    // The two-digit year is expanded on save and shown in full: birth 03 becomes 2003, birth 21
    // becomes 1921, admission 20 becomes 2020.
    void twoDigitYears_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDate>("stored");
        QTest::newRow("birth 03") << "txtNascimento"
                                  << "dtnascimento"
                                  << "12/05/03"
                                  << "12/05/2003" << QDate(2003, 5, 12);
        QTest::newRow("birth 21") << "txtNascimento"
                                  << "dtnascimento"
                                  << "12/05/21"
                                  << "12/05/1921" << QDate(1921, 5, 12);
        QTest::newRow("admission 20") << "txtdtAdmissao"
                                      << "dtadesao"
                                      << "01/01/20"
                                      << "01/01/2020" << QDate(2020, 1, 1);
    }
    void twoDigitYears() {
        QFETCH(QString, input);
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QDate, stored);
        Screen s(kTwo);
        s.screen().CmdNavegPri();
        s.set(input.toLatin1().constData(), typed);
        s.click("cmdGravar");
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.text(input.toLatin1().constData()), shown);
        QCOMPARE(s.stored(1, column).toDateTime().date(), stored);
    }

    // Blanking the birth mask and saving another change keeps the stored birth date instead of
    // clearing it.
    void clearedBirthDateKeepsTheStoredOne() {
        Screen s({{1, QStringLiteral("ANA"), QStringLiteral(",dtnascimento=#5/12/1970#")}});
        s.screen().CmdNavegPri();
        s.masked("txtNascimento")->setMaskedText(QStringLiteral("  /  /    "));
        s.set("txtBairro", QStringLiteral("CENTRO"));
        s.click("cmdGravar");
        QCOMPARE(s.stored(1, "dtnascimento").toDateTime().date(), QDate(1970, 5, 12));
    }

    // An empty postal code is stored as the blank mask. Reloaded, it shows as zeros, and saving
    // again stores those zeros.
    void postalCodeRoundTrip() {
        Screen s({{1, QStringLiteral("ANA")}, {2, QStringLiteral("BIA")}});
        s.screen().CmdNavegPri();
        s.set("txtBairro", QStringLiteral("CENTRO"));
        s.click("cmdGravar");
        QCOMPARE(s.stored(1, "cep").toString(), QStringLiteral("     -   "));
        // Shown again, blanks are not digits: the input shows zeros, and saving keeps them.
        s.click("CmdNavegProx");
        s.click("CmdNavegPri");
        QCOMPARE(s.text("txtCep"), QStringLiteral("00000-000"));
        s.set("txtBairro", QStringLiteral("SUL"));
        s.click("cmdGravar");
        QCOMPARE(s.stored(1, "cep").toString(), QStringLiteral("00000-000"));
        // A typed code goes in with its hyphen and comes back as typed.
        s.masked("txtCep")->setMaskedText(QStringLiteral("     -   "));
        s.focus("txtCep");
        // The caret is set to 0 first so that the eight digits fill the mask around the hyphen,
        // giving 50010-120.
        s.edit("txtCep")->setCursorPosition(0);
        QTest::keyClicks(s.edit("txtCep"), QStringLiteral("50010120"));
        QCOMPARE(s.text("txtCep"), QStringLiteral("50010-120"));
        s.click("cmdGravar");
        QCOMPARE(s.stored(1, "cep").toString(), QStringLiteral("50010-120"));
        s.click("CmdNavegProx");
        s.click("CmdNavegPri");
        QCOMPARE(s.text("txtCep"), QStringLiteral("50010-120"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Under a filter of RECIFE people ordered by name, a new person outside the filter still
    // becomes the set's last row. It gets number 4, the counter reads 3 / 3, and First then Last
    // returns to it.
    void newPersonUnderAFilterIsItsLastRow() {
        Screen s({{1, QStringLiteral("ANA"), QStringLiteral(",cidade='RECIFE'")},
                  {2, QStringLiteral("BIA"), QStringLiteral(",cidade='NATAL'")},
                  {3, QStringLiteral("CAIO"), QStringLiteral(",cidade='RECIFE'")}});
        s.w->selection().replace(s.db()->openRecordset(
            QStringLiteral("select * from CLIENTES where cidade='RECIFE' order by nome"),
            db::RecordsetType::Dynaset));
        s.screen().Verif_tot_reg();
        s.screen().Carrega_Pessoa();
        QCOMPARE(s.counter(), QStringLiteral("1 / 2"));
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("ZECA"));
        s.set("txtCidade", QStringLiteral("NATAL"));  // outside the filter, still in the set
        s.click("cmdGravar");
        QCOMPARE(s.text("lblNseq"), QStringLiteral("4"));
        QCOMPARE(s.counter(), QStringLiteral("3 / 3"));
        QCOMPARE(s.rs()->value(QStringLiteral("nome")).toString(), QStringLiteral("ZECA"));
        s.screen().CmdNavegPri();
        s.screen().CmdNavegUlt();
        QCOMPARE(s.text("txtNome"), QStringLiteral("ZECA"));
    }

    // A copy of the table definition claims 60 for observacao, so the input lets 51 characters
    // through and the engine's write fails instead of the input's limit stopping them.
    void engineWriteErrorLeavesThePersonUnsaved() {
        Screen s(kTwo);
        s.screen().cmdNovo();
        s.set("txtNome", QStringLiteral("CARLOS"));
        // The input holds no more than its column; a screen that believed the column larger
        // meets the engine's refusal.
        db::TableDef larger = s.db()->tableDef(QStringLiteral("CLIENTES"));
        for (db::Field& f : larger.fields)
            if (f.name == QLatin1String("observacao")) f.size = 60;
        s.screen().applyColumnSizes(larger);
        s.set("txtDesc", QString(51, QLatin1Char('x')));  // the column holds 50
        s.ui.expectMessage(QStringLiteral("Não foi possível salvar os dados desta pessoa."));
        s.click("cmdGravar");
        s.ui.verifyDone();
        // The failure message names the column that was refused.
        QVERIFY(s.ui.lastMessage().text.contains(QLatin1String("observacao")));
        // After the failure nothing is written: the number and registration-date labels stay
        // blank, the screen is still new with its changed name, and the record set still holds 2
        // rows.
        QCOMPARE(s.people(), 2);
        QCOMPARE(s.text("lblNseq"), QString());
        QCOMPARE(s.text("lblDtCadastro"), QString());
        QVERIFY(s.saveEnabled());
        QVERIFY(s.screen().isNew());
        QVERIFY(s.screen().nameChanged());
        QCOMPARE(s.rs()->recordCount(), 2);
        // Corrected, it saves, with the number it would have had.
        s.set("txtDesc", QStringLiteral("curta"));
        s.click("cmdGravar");
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.people(), 3);
        // The failed attempt used up no number, so the corrected save still gets 3 and the counter
        // reads 3 / 3.
        QCOMPARE(s.text("lblNseq"), QStringLiteral("3"));
        QCOMPARE(s.counter(), QStringLiteral("3 / 3"));
    }

    void numbering() {
        Screen s({});
        // Adds one person through the buttons and returns the number shown after the save.
        auto add = [&](const QString& nome) {
            s.screen().cmdNovo();
            s.set("txtNome", nome);
            s.click("cmdGravar");
            return s.text("lblNseq");
        };
        QCOMPARE(add(QStringLiteral("PRIMEIRA")), QStringLiteral("1"));
        QCOMPARE(add(QStringLiteral("SEGUNDA")), QStringLiteral("2"));
        QCOMPARE(add(QStringLiteral("TERCEIRA")), QStringLiteral("3"));
        s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir"), Answer::Yes);
        // The delete removes the current person, number 3, after the Yes answer.
        s.click("cmdExcluir");
        // The highest number, deleted, is given again.
        QCOMPARE(add(QStringLiteral("QUARTA")), QStringLiteral("3"));
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Leaving a changed person asks about saving. Yes writes the change before the move, and BIA
    // SOUZA is shown.
    void savingWhenLeavingAChangedPerson() {
        Screen s(kTwo);
        s.screen().CmdNavegPri();
        s.set("txtBairro", QStringLiteral("NORTE"));
        s.ui.expectMessage(QStringLiteral("Deseja salvar alterações dos dados ? "), Answer::Yes);
        s.click("CmdNavegProx");
        QCOMPARE(s.stored(1, "bairro").toString(), QStringLiteral("NORTE"));
        QCOMPARE(s.text("txtNome"), QStringLiteral("BIA SOUZA"));
        // A save that is refused keeps the person on the screen.
        s.set("txtNome", QStringLiteral(" "));
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::Yes);
        s.ui.expectMessage(QStringLiteral("Preencha o nome obrigatóriamente."));
        // Down would move three rows, but the refused save at its first step stops it. Person 2
        // stays on screen with saving enabled.
        s.key(Qt::Key_Down);  // three steps, stopped at the first
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.text("lblNseq"), QStringLiteral("2"));
        QVERIFY(s.saveEnabled());
        // Answered No, the changes are left and the move goes on.
        s.ui.expectMessage(QStringLiteral("Deseja salvar"), Answer::No);
        // Answered No, the move goes on and the stored name of person 2 is unchanged.
        s.click("CmdNavegPri");
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA LIMA"));
        QCOMPARE(s.stored(2, "nome").toString(), QStringLiteral("BIA SOUZA"));
    }

    // A check runs when the focus leaves the input. Bad dates and e-mails give one message and
    // keep the typed text. A two-digit year is expanded on leaving. A blank e-mail passes
    // unchanged.
    void checksOnLeavingAnInput_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");  // "" = none
        QTest::addColumn<QString>("after");
        QTest::newRow("birth date") << "txtNascimento"
                                    << "31/02/2003"
                                    << "Data nascimento invalida."
                                    << "31/02/2003";
        QTest::newRow("birth, two digits") << "txtNascimento"
                                           << "12/05/03"
                                           << ""
                                           << "12/05/2003";
        QTest::newRow("admission date") << "txtdtAdmissao"
                                        << "00/01/2003"
                                        << "Data de adesão invalida."
                                        << "00/01/2003";
        QTest::newRow("e-mail") << "txtEmail"
                                << "fulano@x"
                                << "E-mail invalido."
                                << "fulano@x";
        QTest::newRow("good e-mail") << "txtEmail"
                                     << "fulano@exemplo.com"
                                     << ""
                                     << "fulano@exemplo.com";
        QTest::newRow("blank e-mail") << "txtEmail"
                                      << "   "
                                      << ""
                                      << "   ";
    }
    void checksOnLeavingAnInput() {
        QFETCH(QString, input);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, after);
        Screen s(kTwo);
        s.screen().CmdNavegPri();
        const QByteArray name = input.toLatin1();
        // The focus is placed first so that moving it to txtBairro is what triggers the check.
        s.focus(name.constData());
        s.set(name.constData(), typed);
        if (!message.isEmpty()) s.ui.expectMessage(message);
        s.focus("txtBairro");
        s.ui.verifyDone();
        QVERIFY(s.ui.failures().isEmpty());
        // Exactly one message for a bad value and none otherwise, so a check that runs twice also
        // fails.
        QCOMPARE(s.ui.messages().size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(s.text(name.constData()), after);
    }

    // Every input bound to a column holds at most the column's size, read from the open file.
    void maximumLengthsFromTheColumns_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("size");
        // Sixteen named inputs with their column sizes. The loop below adds the twelve free
        // inputs, txtCampo1 to txtCampo12, at 30 each.
        const std::tuple<const char*, const char*, int> bound[] = {
            {"txtNome", "nome", 60},
            {"txtTel", "telefone1", 16},
            {"txttel2", "telefone2", 16},
            {"txtFax", "fax", 16},
            {"txtDDD", "ddd", 5},
            {"txtCelular", "celular", 16},
            {"txtEmail", "email", 60},
            {"txtEnder", "rua", 60},
            {"txtNumeroCasa", "numero_casa", 10},
            {"txtComplemento", "complemento", 10},
            {"txtCidade", "cidade", 60},
            {"txtEstado", "estado", 2},
            {"txtBairro", "bairro", 50},
            {"txtPais", "pais", 20},
            {"txtMatricula", "matricula", 15},
            {"txtDesc", "observacao", 50},
        };
        for (const auto& [input, column, size] : bound)
            QTest::newRow(input) << input << column << size;
        for (int i = 1; i <= 12; ++i) {
            const QByteArray input = "txtCampo" + QByteArray::number(i);
            QTest::newRow(input.constData())
                << QString::fromLatin1(input) << QStringLiteral("campo%1").arg(i) << 30;
        }
    }
    void maximumLengthsFromTheColumns() {
        QFETCH(QString, input);
        QFETCH(QString, column);
        QFETCH(int, size);
        Screen s(kTwo);
        const db::TableDef clientes = s.db()->tableDef(QStringLiteral("CLIENTES"));
        const int at = clientes.fieldIndex(column);
        QVERIFY(at >= 0);
        // The column size is checked against the open file first, so the expected limit cannot
        // drift from the table.
        QCOMPARE(clientes.fields[at].size, size);
        s.screen().cmdNovo();
        const QByteArray name = input.toLatin1();
        // The observation's limit comes from observationLimit(), while the others use the line
        // edit's maxLength.
        const int limit = input == QLatin1String("txtDesc") ? s.screen().observationLimit()
                                                            : s.edit(name.constData())->maxLength();
        QCOMPARE(limit, size);
        // Typed to the limit and beyond: the extra keys do nothing and say nothing.
        s.set("txtNome", QStringLiteral("N"));
        s.focus(name.constData());
        const QString full(size, QLatin1Char('7'));
        s.set(name.constData(), QString());
        // The two keys beyond the limit are dropped silently, e.g. 60 sevens plus "89" in the name
        // leaves the 60 sevens.
        s.type(name.constData(), full + QStringLiteral("89"));
        QCOMPARE(s.text(name.constData()), full);
        QVERIFY(s.ui.messages().isEmpty());
        // A paste that does not fit keeps what fits and says so, once.
        s.set(name.constData(), QString());
        // A paste of size+7 characters (67 for the name) keeps the first size characters and shows
        // one message stating the limit.
        QGuiApplication::clipboard()->setText(QString(size + 7, QLatin1Char('5')));
        s.ui.expectMessage(QStringLiteral("aceita no máximo ") + QString::number(size) +
                           QStringLiteral(" caracteres"));
        s.key(Qt::Key_V, Qt::ControlModifier);
        s.ui.verifyDone();
        QCOMPARE(s.ui.messages().size(), 1);
        QCOMPARE(s.text(name.constData()), QString(size, QLatin1Char('5')));
        // What the input holds is what the column takes: the person saves.
        s.click("cmdGravar");
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.people(), 3);
        QVERIFY(!s.saveEnabled());
    }

    // Typing into the empty postal code starts at its first place wherever it was clicked.
    void postalCodeTypedAfterAClick_data() {
        QTest::addColumn<double>("at");  // where the click falls, as a share of the width
        QTest::newRow("left edge") << 0.02;
        QTest::newRow("middle") << 0.5;
        QTest::newRow("right half") << 0.8;
        QTest::newRow("right edge") << 0.98;
    }
    void postalCodeTypedAfterAClick() {
        QFETCH(double, at);
        Screen s(kTwo);
        s.screen().cmdNovo();
        people::MaskedEdit* cep = s.masked("txtCep");
        QCOMPARE(cep->maskedText(), QStringLiteral("     -   "));
        // Clicks at the row's share of the width, halfway down, on the empty mask.
        QTest::mouseClick(cep, Qt::LeftButton, Qt::NoModifier,
                          QPoint(int(cep->width() * at), cep->height() / 2));
        QCOMPARE(s.w->focusWidget(), cep);
        // Whatever the click position, the eight digits fill from the first place: 01310-100.
        QTest::keyClicks(cep, QStringLiteral("01310100"));
        QCOMPARE(cep->maskedText(), QStringLiteral("01310-100"));
        // A filled code is edited where the user clicks, as any text.
        QTest::mouseClick(cep, Qt::LeftButton, Qt::NoModifier, QPoint(cep->width() - 2, 5));
        // On a filled code, a click near the right edge puts the caret past the start.
        QVERIFY(cep->cursorPosition() > 0);
    }

    // With nome_maiusculo on, the name becomes capitals, accents included. The state is always
    // capitals, whatever the setting. The area code keeps only digits, so "8a1,-9" becomes "819".
    void keyFilters_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("upperNames");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("name in capitals") << "txtNome" << true << "joão d'ávila"
                                          << "JOÃO D'ÁVILA";
        QTest::newRow("name as typed") << "txtNome" << false << "joão"
                                       << "joão";
        QTest::newRow("state") << "txtEstado" << false << "pe"
                               << "PE";
        QTest::newRow("area code") << "txtDDD" << true << "8a1,-9"
                                   << "819";
    }
    void keyFilters() {
        QFETCH(QString, input);
        QFETCH(bool, upperNames);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        Screen s(kTwo, {},
                 [&] { settings::writeBool(QStringLiteral("nome_maiusculo"), upperNames); });
        s.screen().cmdNovo();
        const QByteArray name = input.toLatin1();
        s.focus(name.constData());
        s.type(name.constData(), typed);
        QCOMPARE(s.text(name.constData()), result);
        // Backspace still works.
        QTest::keyClick(s.edit(name.constData()), Qt::Key_Backspace);
        // The filters leave Backspace alone: "819" becomes "81".
        QCOMPARE(s.text(name.constData()), result.chopped(1));
    }

    // After a save, cmdT1 copies the telephone into the fax and cmdT2 copies it into the mobile,
    // and the copy enables saving again.
    void copyButtons() {
        Screen s(kTwo);
        s.screen().CmdNavegPri();
        s.set("txtTel", QStringLiteral("3222-1111"));
        s.click("cmdGravar");
        QVERIFY(!s.saveEnabled());
        s.click("cmdT1");
        QCOMPARE(s.text("txtFax"), QStringLiteral("3222-1111"));
        QVERIFY(s.saveEnabled());
        s.click("cmdT2");
        QCOMPARE(s.text("txtCelular"), QStringLiteral("3222-1111"));
        QCOMPARE(s.c("cmdT1")->toolTip(),
                 QStringLiteral("Clique aqui para copiar o número do telefone para este campo."));
    }

    // Alt+N starts a new person from inside the name input and clears it. Alt+S saves CÉLIA as
    // number 3.
    void saveKeys() {
        Screen s(kTwo);
        s.screen().CmdNavegPri();
        s.focus("txtNome");
        s.key(Qt::Key_N, Qt::AltModifier);
        QVERIFY(s.screen().isNew());
        QCOMPARE(s.text("txtNome"), QString());
        s.type("txtNome", QStringLiteral("CÉLIA"));
        s.key(Qt::Key_S, Qt::AltModifier);
        QVERIFY(s.ui.failures().isEmpty());
        QCOMPARE(s.stored(3, "nome").toString(), QStringLiteral("CÉLIA"));
        QCOMPARE(s.text("txtNome"), QStringLiteral("CÉLIA"));  // the key did not type
    }
};

QTEST_MAIN(TstPersonSaving)
#include "tst_person_saving.moc"
