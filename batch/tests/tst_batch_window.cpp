// The batch window in the real program, headless, through the scripted seam: opened from its
// menu entry, filled by object names, its messages read word for word.
#include <QFile>
#include <QGroupBox>
#include <QLayout>
#include <QListView>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>

#include "batch/frm_massa.h"
#include "ground/codec/windows1252.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {

// Four people, numbered 1 to 4, that every test starts from. The first two e-mails differ only in
// letter case and the last two are empty, which the duplicate and blank checks below rely on.
QList<Row> fourPeople() {
    return {Row(1, QStringLiteral("ANA"), QStringLiteral(",email='ana@x.com.br'")),
            Row(2, QStringLiteral("BIA"), QStringLiteral(",email='ANA@X.COM.BR'")),
            Row(3, QStringLiteral("CAIO"), QStringLiteral(",email=''")),
            Row(4, QStringLiteral("DUDA"), QStringLiteral(",email=''"))};
}

// Person 1 in group 1 (CLIENTES), 2 in 1 and 2, 3 in 3; an occurrence for 2.
QStringList links() {
    // Three links: group 1 holds people 1 and 2, group 2 holds only person 2, group 3 holds person
    // 3, and person 4 is in no group. Person 2 has occurrence number 1 of type 1. Type 2 carries
    // situacao 'd', and the type combo is expected to leave it out.
    return {QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values "
                           "(1,1),(2,1),(2,2),(3,3)"),
            QStringLiteral("insert into OCORRENCIAS (numero_cliente,numero_ocorrencia,"
                           "tipo_ocorrencia) values (2,1,1)"),
            QStringLiteral("insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) "
                           "values (1,'VISITA',' '),(2,'ANTIGA','d')")};
}

// Looks up a control of the open dialog by object name. A missing name stops the whole run through
// qFatal, so a renamed control shows up as an abort, not as a later null dereference.
template <typename T = QWidget>
T* in(QDialog& d, const QString& name) {
    T* found = d.findChild<T*>(name);
    if (!found) qFatal("no control %s", qPrintable(name));
    return found;
}
// QAbstractButton::click emits the same signals as a real click, so radio buttons become checked
// and their handlers run.
void click(QDialog& d, const QString& name) {
    in<QAbstractButton>(d, name)->click();
}
// Selects the item whose user data equals the group number. If no item carries that data, findData
// gives -1 and the combo is left with no selection.
void choose(QDialog& d, const QString& combo, int group) {
    auto* c = in<QComboBox>(d, combo);
    c->setCurrentIndex(c->findData(group));
}
// Text of the counter that shows how many people the last operation changed.
QString counter(QDialog& d) {
    return in<QLabel>(d, QStringLiteral("lblTotal"))->text();
}

// Opens the batch window from its menu entry and lets work run in it.
void openBatch(Screen& s, const std::function<void(QDialog&)>& work) {
    // The expected dialog must be registered before the menu action fires, because the modal
    // window opens and runs inside trigger(). The callback runs the test's steps on the live
    // window and then closes it as accepted.
    s.ui.expectModal(
        [&](QDialog& d) {
            work(d);
            return int(QDialog::Accepted);
        },
        QStringLiteral("frmMassa"));
    // The "mnu_opc_mover" action is the menu entry that opens the batch window. The
    // controlFiveOpensTheWindow test covers the Ctrl+5 route.
    s.w->findChild<QAction*>(QStringLiteral("mnu_opc_mover"))->trigger();
    // Checks that the registered dialog really appeared and was consumed.
    s.ui.verifyDone();
}

// Writes raw bytes to a file in the sandbox temp folder and returns its full path. The bytes go
// out as given, so tests can choose line endings and encoding.
QString writeFile(Screen& s, const QString& name, const QByteArray& bytes) {
    const QString path = s.box.tempFolder + QLatin1Char('/') + name;
    Sandbox::writeFile(path, bytes);
    return path;
}

}  // namespace

// Each slot builds a fresh Screen from the same four people and links, so no test depends on
// changes made by another.
class TestBatchWindow : public QObject {
    Q_OBJECT

  private slots:
    void opensWithGroupsAndTypes() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            QCOMPARE(in<QLabel>(d, "lblFormCaption")->text(),
                     QStringLiteral("TELMORA - Operações em lote"));
            auto* atual = in<QComboBox>(d, "cmbGrupoAtual");
            QCOMPARE(atual->count(), 5);
            QCOMPARE(atual->itemText(0), QString());
            QCOMPARE(atual->itemText(4), QStringLiteral("TODOS em que estiver"));
            QCOMPARE(atual->itemData(4).toInt(), -99);
            QCOMPARE(in<QComboBox>(d, "cmbOutroGrupo")->count(), 4);
            QCOMPARE(in<QComboBox>(d, "cmbMostrar")->count(), 5);
            QCOMPARE(in<QLabel>(d, "lblTot2")->text(), QStringLiteral("Total: 3"));
            auto* tipos = in<QComboBox>(d, "cmbTipoOcorrencia");
            QCOMPARE(tipos->count(), 1);
            QCOMPARE(tipos->itemText(0), QStringLiteral("VISITA"));
            QCOMPARE(in<QLineEdit>(d, "txtDtOcorr")->text(), QStringLiteral("15/03/2024"));
            QCOMPARE(in<QComboBox>(d, "cmbcampos")->count(), 37);
            QCOMPARE(in<QComboBox>(d, "cmbcampos")->itemText(0), QStringLiteral("n.cadast."));
            // Mode 1 shows its own panel and hides the others. The occurrence frame appears only
            // once the occurrence operation opt1_4 is chosen.
            click(d, "optModo_1");
            QVERIFY(in(d, "picLivre_1")->isVisibleTo(&d));
            QVERIFY(!in(d, "picLivre_5")->isVisibleTo(&d));
            QVERIFY(!in(d, "fraOcorrencias")->isVisibleTo(&d));
            click(d, "opt1_4");
            QVERIFY(in(d, "fraOcorrencias")->isVisibleTo(&d));
            // F1 does nothing here.
            QTest::keyClick(&d, Qt::Key_F1);
        });
    }

    // The fifth mode of the list, the mailing labels: it opens the labels window over the current
    // selection, and the batch window comes back as it was.
    void labelModeOpensTheLabels() {
        // Clicking optModo_4 must not leave it checked. Mode 3 stays selected with its panel
        // visible, so the labels window acts as a one-shot action and not as a mode of its own.
        Screen s(fourPeople(), links());
        // The radio captions are gathered inside the window and compared after it closes, so a
        // mismatch is reported outside the modal callback.
        QStringList modes;
        openBatch(s, [&](QDialog& d) {
            for (QRadioButton* o : in(d, "fraModo")->findChildren<QRadioButton*>())
                modes << o->text();
            click(d, "optModo_3");
            // Answers Rejected only when the dialog title ends with the labels caption; any other
            // dialog gets -1.
            s.ui.expectModal(
                [](QDialog& labels) {
                    return labels.windowTitle().endsWith(
                               QStringLiteral("Impressão de Etiquetas para Mala Direta"))
                               ? int(QDialog::Rejected)
                               : -1;
                },
                QStringLiteral("frmMassa"));
            click(d, "optModo_4");
            QVERIFY(!in<QRadioButton>(d, "optModo_4")->isChecked());
            QVERIFY(in<QRadioButton>(d, "optModo_3")->isChecked());
            QVERIFY(in(d, "picLivre_3")->isVisibleTo(&d));
            // Chosen again, it opens the labels again.
            s.ui.expectModal([](QDialog&) { return int(QDialog::Rejected); },
                             QStringLiteral("frmMassa"));
            in<QRadioButton>(d, "optModo_4")->click();
        });
        // Captions are in the order findChildren returns the five mode buttons, mnemonics
        // included.
        QCOMPARE(modes, (QStringList{"&A-Operações com a filtragem atual",
                                     "&B-Escolha as pessoas para as Operações",
                                     "&C-Operações a partir de arquivo texto ou csv",
                                     "&D-Impressão de etiquetas para filtragem atual",
                                     "&D-Consistência de dados"}));
        // No unexpected dialog or message was recorded while the window was open.
        QVERIFY(s.ui.failures().isEmpty());
    }

    // Each row names the operation to pick (empty for none), the current and other group numbers
    // (0 leaves the combo alone), an occurrence date (empty leaves it alone) and the exact message
    // expected. A date of slashes and spaces is the empty input mask; 31/02 is a day that does not
    // exist.
    void mode1Validation_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("atual");
        QTest::addColumn<int>("outro");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("message");
        QTest::newRow("no operation") << "" << 0 << 0 << ""
                                      << "Escolha uma operação a efetuar.";
        QTest::newRow("leave without group") << "opt1_0" << 0 << 2 << ""
                                             << "Informe o grupo Atual.";
        QTest::newRow("move without current") << "opt1_1" << 0 << 2 << ""
                                              << "Informe o grupo Atual.";
        QTest::newRow("move without other")
            << "opt1_1" << 1 << 0 << ""
            << "Informe o Outro Grupo para efetuar a operção escolhida.";
        QTest::newRow("enter without other")
            << "opt1_2" << 0 << 0 << ""
            << "Informe o Outro Grupo para efetuar a operção escolhida.";
        QTest::newRow("occurrence without date") << "opt1_4" << 0 << 0 << "  /  /    "
                                                 << "Informar o tipo de ocorrência e a data.";
        QTest::newRow("occurrence bad date") << "opt1_4" << 0 << 0 << "31/02/2024"
                                             << "Data ocorrência inválida";
    }
    void mode1Validation() {
        QFETCH(QString, option);
        QFETCH(int, atual);
        QFETCH(int, outro);
        QFETCH(QString, date);
        QFETCH(QString, message);
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_1");
            // Empty or zero fields are skipped, so a row's missing choice stays at the dialog's
            // default.
            if (!option.isEmpty()) click(d, option);
            if (atual) choose(d, "cmbGrupoAtual", atual);
            if (outro) choose(d, "cmbOutroGrupo", outro);
            // Rows with a date also choose the only occurrence type, so just the date decides the
            // message.
            if (!date.isEmpty()) {
                in<QComboBox>(d, "cmbTipoOcorrencia")->setCurrentIndex(0);
                in<QLineEdit>(d, "txtDtOcorr")->setText(date);
            }
            s.ui.expectMessage(message);
            click(d, "cmdefetuar");
            QCOMPARE(s.ui.lastMessage().text, message);
            // A rejected request must not show the changed-people counter.
            QVERIFY(!in(d, "fraAlterados")->isVisibleTo(&d));
        });
        // Nothing was written: the 4 links and the 1 occurrence are still there.
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS"), 4);
        QCOMPARE(s.count("select count(*) from OCORRENCIAS"), 1);
    }

    // Everybody ends in the other group; the counter counts those who left the current one; the
    // person on screen is shown again with the groups now on disk.
    void leaveAndEnterReloadsShownPerson() {
        Screen s(fourPeople(), links());
        // Person 1 is on screen before the batch window opens, and the groups shown afterwards
        // belong to that same person.
        QCOMPARE(s.text("lblNseq"), QStringLiteral("1"));
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_1");
            click(d, "opt1_1");
            // Moving from group 1 to group 3: only people 1 and 2 were in group 1, so the counter
            // reads 2. Everybody ends up in group 3, 4 rows in all.
            choose(d, "cmbGrupoAtual", 1);
            choose(d, "cmbOutroGrupo", 3);
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("2"));
            QVERIFY(in(d, "fraAlterados")->isVisibleTo(&d));
            // Changing a choice hides the counter.
            choose(d, "cmbOutroGrupo", 2);
            QVERIFY(!in(d, "fraAlterados")->isVisibleTo(&d));
            // Entering twice counts nobody the second time.
            click(d, "opt1_2");
            choose(d, "cmbOutroGrupo", 3);
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("0"));
        });
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS where numero_grupo=3"), 4);
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS where numero_grupo=1"), 0);
        QCOMPARE(s.text("lblNseq"), QStringLiteral("1"));
        // Group 3's name is expected as person 1's only group, read back from disk.
        QCOMPARE(s.groupsShown(), QStringList{QStringLiteral("FUNCIONÁRIOS")});
        // A save now cannot bring the old membership back.
        s.click("cmdGravar");
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS where numero_cliente=1"), 1);
    }

    void leaveEveryGroup() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_1");
            click(d, "opt1_0");
            choose(d, "cmbGrupoAtual", -99);
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("3"));
        });
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS"), 0);
        QVERIFY(s.groupsShown().isEmpty());
    }

    void occurrenceForEveryone() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_1");
            click(d, "opt1_4");
            in<QComboBox>(d, "cmbTipoOcorrencia")->setCurrentIndex(0);
            // A two-digit year is accepted here.
            in<QLineEdit>(d, "txtDtOcorr")->setText(QStringLiteral("01/02/24"));
            in<QLineEdit>(d, "txtOcorr")->setText(QStringLiteral("Reunião"));
            click(d, "cmdefetuar");
            // One occurrence per person, 4 in total. Person 2 already had number 1, so the new one
            // gets number 2, which the max query below checks.
            QCOMPARE(counter(d), QStringLiteral("4"));
        });
        QCOMPARE(s.count("select count(*) from OCORRENCIAS where tipo_ocorrencia=1 and "
                         "obs_ocorrencia='Reunião'"),
                 4);
        QCOMPARE(s.count("select max(numero_ocorrencia) from OCORRENCIAS where numero_cliente=2"),
                 2);
    }

    void deletionAsksWithTheCount() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_1");
            click(d, "opt1_3");
            // The question carries the number of people in the current filtering. Answering No
            // must delete nobody; only the following Yes does.
            s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir 4 pessoas ?"),
                               ui::Answer::No);
            click(d, "cmdefetuar");
            // The expected title starts with four spaces.
            QCOMPARE(s.ui.lastMessage().title, QStringLiteral("    TELMORA"));
            QCOMPARE(s.people(), 4);
            s.ui.expectMessage(QStringLiteral("Tem certeza que quer excluir 4 pessoas ?"),
                               ui::Answer::Yes);
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("4"));
        });
        QCOMPARE(s.people(), 0);
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS"), 0);
        // Removing people also removes their group links and occurrences: 4 links and 1 occurrence
        // drop to zero.
        QCOMPARE(s.count("select count(*) from OCORRENCIAS"), 0);
        // With no people left, the main window's input fields must no longer be shown.
        QVERIFY(!s.inputsShown());
    }

    void readOnlyOffersOnlyFileAndChecks() {
        // The third Screen argument runs before the program starts, so the window opens already
        // read-only.
        Screen s(fourPeople(), links(),
                 [] { settings::writeBool(QStringLiteral("readonly"), true); });
        openBatch(s, [&](QDialog& d) {
            QVERIFY(!in(d, "optModo_1")->isEnabled());
            QVERIFY(!in(d, "optModo_2")->isEnabled());
            QVERIFY(in(d, "optModo_3")->isEnabled());
            QVERIFY(in(d, "optModo_5")->isEnabled());
        });
    }

    void pickedPeopleAndGroups() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_2");
            // Pressing execute with no person picked gives this message first.
            s.ui.expectMessage(QStringLiteral("Escolha as pessoas para a operção."));
            click(d, "cmdefetuar");
            auto* mostrar = in<QComboBox>(d, "cmbMostrar");
            // Setting the index alone does not emit activated, so the signal is emitted by hand to
            // make the list reload. Index 1 lists all 4 people, DUDA last.
            mostrar->setCurrentIndex(1);
            emit mostrar->activated(1);
            auto* people = in<QListView>(d, "lstPessoas");
            QCOMPARE(people->model()->rowCount(), 4);
            QCOMPARE(people->model()->index(3, 0).data().toString(), QStringLiteral("DUDA"));
            QCOMPARE(in<QLabel>(d, "lblTot1")->text(), QStringLiteral("Total: 4"));
            // Selecting through the selection model updates the "Selecionados" label just as a
            // mouse selection would.
            people->selectionModel()->select(people->model()->index(3, 0),
                                             QItemSelectionModel::Select);
            QCOMPARE(in<QLabel>(d, "lblSel1")->text(), QStringLiteral("Selecionados: 1"));
            s.ui.expectMessage(QStringLiteral("Escolha uma operação a efetuar."));
            click(d, "cmdefetuar");
            click(d, "optLivre_1");
            s.ui.expectMessage(QStringLiteral("Escolha o(s) grupo(s) para a operção."));
            click(d, "cmdefetuar");
            // All 3 groups are selected, so entering them adds person 4 to 3 groups and the
            // counter reads 3.
            in<QListWidget>(d, "lstGrupos")->selectAll();
            QCOMPARE(in<QLabel>(d, "lblSel2")->text(), QStringLiteral("Selecionados: 3"));
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("3"));
            // A group's members: person 2 is the only one in group 2.
            mostrar->setCurrentIndex(mostrar->findData(2));
            emit mostrar->activated(mostrar->currentIndex());
            QCOMPARE(people->model()->rowCount(), 2);
        });
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS where numero_cliente=4"), 3);
    }

    void importValidationAndFiles() {
        Screen s(fourPeople(), links());
        // Four lines: a new address, an empty line, a quoted name before an upper-case address,
        // and the address person 1 already has. The empty line is not counted, so 3 are read. With
        // the duplicate box checked, the known address is dropped, giving 2 included and 1
        // ignored.
        const QString lf = writeFile(s, QStringLiteral("lf.txt"),
                                     "nova@x.com\n\n\"Fulano\"<FULANO@Y.COM>\nana@x.com.br\n");
        // One Windows-1252 line ending in CRLF, whose name holds accented letters. Stored person 7
        // must come back with the same name, which checks the decoding.
        const QString cp1252 =
            writeFile(s, QStringLiteral("w.csv"),
                      codec::encodeWindows1252(u"\"Conceição\" <conceicao@x.com>\r\n"));
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_3");
            // The duplicate box shows only for the import operation (optImpExc_0), and the
            // unmark-all box is hidden then.
            QVERIFY(!in(d, "chkDuplicado")->isVisibleTo(&d));
            s.ui.expectMessage(QStringLiteral("Escolha a opção Importar ou Marcar."));
            click(d, "cmdefetuar");
            click(d, "optImpExc_0");
            QVERIFY(in(d, "chkDuplicado")->isVisibleTo(&d));
            QVERIFY(!in(d, "chkDesmarcarTodos")->isVisibleTo(&d));
            QCOMPARE(in<QGroupBox>(d, "fraOperArqText")->title(),
                     QStringLiteral("Importar emails a partir de arquivo texto"));
            s.ui.expectMessage(QStringLiteral("Informe o arquivo com os emails a importar."));
            click(d, "cmdefetuar");
            // The scripted open-file dialog returns this path, and the browse button must copy it
            // into the file field.
            s.ui.expectOpenFile(lf);
            click(d, "cmdProcurarArquivo");
            QCOMPARE(in<QLineEdit>(d, "txtArquivo")->text(), lf);
            s.ui.expectMessage(QStringLiteral("Marque uma opção para nomes."));
            click(d, "cmdefetuar");
            click(d, "optNomes_0");
            in<QCheckBox>(d, "chkDuplicado")->setChecked(true);
            choose(d, "cmbGrupoImportar", 2);
            s.ui.expectMessage(QStringLiteral("Lidos= 3 incluidos= 2 desprezados= 1"));
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("2"));
            in<QLineEdit>(d, "txtArquivo")->setText(cp1252);
            s.ui.expectMessage(QStringLiteral("Lidos= 1 incluidos= 1 desprezados= 0"));
            click(d, "cmdefetuar");
            // A path that was never written: the message comes up, the counter shows 0, and the
            // counter frame stays visible.
            in<QLineEdit>(d, "txtArquivo")->setText(s.box.tempFolder + QStringLiteral("/nada.txt"));
            s.ui.expectMessage(QStringLiteral("Arquivo não encontrado."));
            click(d, "cmdefetuar");
            QVERIFY(in(d, "fraAlterados")->isVisibleTo(&d));
            QCOMPARE(counter(d), QStringLiteral("0"));
            // This button must start exactly one external program, whose path is checked below.
            click(d, "cmdExtrator");
        });
        QCOMPARE(s.ui.startedPrograms().size(), 1);
        QVERIFY(s.ui.startedPrograms()[0].program.endsWith(QStringLiteral("vintrop")));
        // New people are numbered after the existing four. Person 6 keeps the quoted name and gets
        // the address in lower case.
        QCOMPARE(s.stored(6, "nome").toString(), QStringLiteral("Fulano"));
        QCOMPARE(s.stored(6, "email").toString(), QStringLiteral("fulano@y.com"));
        QCOMPARE(s.stored(7, "nome").toString(), QStringLiteral("Conceição"));
        // Group 2 held only person 2 before the imports. The three people added by the two imports
        // bring it to 4.
        QCOMPARE(s.count("select count(*) from CLIENTES_GRUPOS where numero_grupo=2"), 4);
        QCOMPARE(s.people(), 7);
        // The main window sees the new people.
        QCOMPARE(s.counter(), QStringLiteral("1 / 7"));
    }

    // Every mode fits the smallest screen the program runs on (800 pixels wide); a long option's
    // caption wraps beside its button, a click on the caption chooses it, and the button carries
    // the caption (without its mnemonic) for screen readers.
    void everyModeFitsASmallScreen() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            // Mode 4 is left out because choosing it opens the labels window, which would need its
            // own expected dialog.
            for (const char* mode : {"optModo_1", "optModo_2", "optModo_3", "optModo_5"}) {
                click(d, QString::fromLatin1(mode));
                if (QString::fromLatin1(mode) == QLatin1String("optModo_3"))
                    click(d, "optImpExc_0");
                // Activating the layout makes the size hint match the panels now shown, not the
                // ones shown before the click.
                d.layout()->activate();
                QVERIFY2(d.minimumSizeHint().width() <= 800, mode);
                QVERIFY2(d.width() <= 800, mode);
            }
            click(d, "optModo_3");
            click(d, "optImpExc_0");
            auto* option = in<QRadioButton>(d, "optNomes_1");
            QVERIFY(!option->isChecked());
            QCOMPARE(option->accessibleName(),
                     QStringLiteral("Usar sempre o email como nome (o email será salvo nos campos "
                                    "nome e e-mail)"));
            // The caption is a separate label whose buddy is the radio button. Clicking that label
            // must check the button and uncheck its sibling optNomes_0.
            QLabel* caption = nullptr;
            for (QLabel* l : option->parentWidget()->findChildren<QLabel*>())
                if (l->buddy() == option) caption = l;
            QVERIFY(caption);
            QTest::mouseClick(caption, Qt::LeftButton);
            QVERIFY(option->isChecked());
            QVERIFY(!in<QRadioButton>(d, "optNomes_0")->isChecked());  // still one of the two
            click(d, "optModo_2");
            click(d, "optLivre_0");
            // optLivre_0 and optLivre_1 act as one exclusive pair: choosing the second unchecks
            // the first.
            click(d, "optLivre_1");
            QVERIFY(!in<QRadioButton>(d, "optLivre_0")->isChecked());
            QCOMPARE(in<QRadioButton>(d, "optLivre_0")->accessibleName(),
                     QStringLiteral("1-Sair dos grupos selecionados ->"));
        });
    }

    void markFromFile() {
        Screen s(fourPeople(), links());
        // Two CRLF lines. The first matches people 1 and 2, whose e-mails differ only in case; the
        // second matches nobody. That gives 2 read, 1 marked, 1 ignored, one duplicate reported,
        // and two rows with sel='S'.
        const QString names = writeFile(s, QStringLiteral("n.txt"), "ana@x.com.br\r\nninguem\r\n");
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_3");
            click(d, "optImpExc_1");
            s.ui.expectMessage(QStringLiteral("Informe o arquivo com os dados."));
            click(d, "cmdefetuar");
            in<QLineEdit>(d, "txtArquivo")->setText(names);
            in<QCheckBox>(d, "chkDesmarcarTodos")->setChecked(true);
            s.ui.expectMessage(
                QStringLiteral("Lidos= 2 marcados= 1 desprezados= 1\rHaviam Nomes/duplicados: 1"));
            click(d, "cmdefetuar");
        });
        QCOMPARE(s.count("select count(*) from CLIENTES where sel='S'"), 2);
    }

    // Case alone makes a repeated e-mail; empty e-mails are never repeated.
    void repeatedEmailReport() {
        Screen s(fourPeople(), links());
        // The report path is built by hand, keeping the file name as the program writes it.
        const QString report =
            s.box.tempFolder + QStringLiteral("/Reultado_consistencia_dados.txt");
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_5");
            s.ui.expectMessage(QStringLiteral("Escolha uma opção de verificação."));
            click(d, "cmdefetuar");
            // Check 1 finds one repeated address (people 1 and 2), so the counter reads 1. The
            // empty e-mails of people 3 and 4 do not count. With this check, result 2 stays
            // disabled; check 3 enables it but not result 3.
            click(d, "optTipoConsist_1");
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("1"));
            QVERIFY(in<QRadioButton>(d, "optResultado_1")->isChecked());
            QVERIFY(!in(d, "optResultado_2")->isEnabled());
            click(d, "optTipoConsist_3");
            QVERIFY(in(d, "optResultado_2")->isEnabled());
            QVERIFY(!in(d, "optResultado_3")->isEnabled());
        });
        // The report is opened exactly once, as a local file URL.
        QCOMPARE(s.ui.openedUrls().size(), 1);
        QCOMPARE(s.ui.openedUrls()[0].toLocalFile(), report);
        // Which spelling of the repeated address is written is the engine's choice.
        QCOMPARE(Sandbox::readFile(report).toLower(),
                 codec::encodeWindows1252(u"Reultado consistência dados - 15/03/2024\r\n"
                                          u"Relação de e-mails repetidos:\r\n\r\n"
                                          u"qtd. - emails duplicados\r\n2 | ana@x.com.br\r\n")
                     .toLower());
    }

    void noRepeatedNamesSaysSo() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_5");
            // None of the four names repeat, so only the message appears and no report is opened.
            click(d, "optTipoConsist_2");
            s.ui.expectMessage(
                QStringLiteral("Não foram encontrados nomes repetidos na filtragem atual."));
            click(d, "cmdefetuar");
        });
        QVERIFY(s.ui.openedUrls().isEmpty());
    }

    void automaticDeletionKeepsLowestAndBlanks() {
        Screen s(fourPeople(), links());
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_5");
            click(d, "optTipoConsist_1");
            // Result 3 deletes repeated e-mails automatically. Of people 1 and 2, the lower number
            // stays and person 2 goes, along with the only occurrence; people 3 and 4 are kept
            // despite their empty e-mails.
            click(d, "optResultado_3");
            s.ui.expectMessage(QStringLiteral("Terminado."));
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("1"));
        });
        QCOMPARE(s.count("select count(*) from CLIENTES where numero in (1,3,4)"), 3);
        QCOMPARE(s.people(), 3);
        QCOMPARE(s.count("select count(*) from OCORRENCIAS"), 0);
        // The main window's position counter must reflect the 3 people left.
        QCOMPARE(s.counter(), QStringLiteral("1 / 3"));
    }

    void blankFieldMarksWholeRegistry() {
        Screen s(fourPeople(), links());
        // Only person 1 gets a phone number, so the blank check on telefone1 finds people 2, 3 and
        // 4.
        s.db()->execute(QStringLiteral("update CLIENTES set telefone1='3333-4444' where numero=1"));
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_5");
            click(d, "optTipoConsist_4");
            s.ui.expectMessage(QStringLiteral("Escolha um campo para a verificação."));
            click(d, "cmdefetuar");
            auto* campos = in<QComboBox>(d, "cmbcampos");
            // Fields are picked by their column name, which is stored as item data.
            campos->setCurrentIndex(campos->findData(QStringLiteral("telefone1")));
            // Result 2 marks the blank rows and then filters the main window to them, giving 3
            // marked and "1 / 3" shown.
            click(d, "optResultado_2");
            s.ui.expectMessage(QStringLiteral("Terminado. Filtrando para o resultado"));
            click(d, "cmdefetuar");
            QCOMPARE(counter(d), QStringLiteral("3"));
        });
        QCOMPARE(s.count("select count(*) from CLIENTES where sel='S'"), 3);
        // The main window now shows the marked people.
        QCOMPARE(s.counter(), QStringLiteral("1 / 3"));
    }

    void controlFiveOpensTheWindow() {
        Screen s(fourPeople(), links());
        s.ui.expectModal([](QDialog&) { return int(QDialog::Rejected); },
                         QStringLiteral("frmMassa"));
        // Ctrl+5 on the main window must open the same window as the menu entry.
        s.key(Qt::Key_5, Qt::ControlModifier);
        s.ui.verifyDone();
    }

    void emailIndexTwiceIsHarmless() {
        Screen s(fourPeople(), links());
        // Move to the second person first, to check the window afterwards.
        s.screen().CmdNavegProx();
        QCOMPARE(s.text("lblNseq"), QStringLiteral("2"));
        openBatch(s, [&](QDialog& d) {
            click(d, "optModo_5");
            // Creating the e-mail index twice must raise no message and leave a single index named
            // ind2.
            click(d, "cmdIndexarEmail");
            click(d, "cmdIndexarEmail");
            // cmdCorrigeDados stays hidden until a right-button release with Shift lands on the
            // result frame.
            QVERIFY(!in(d, "cmdCorrigeDados")->isVisibleTo(&d));
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                                Qt::RightButton, Qt::NoButton, Qt::ShiftModifier);
            QApplication::sendEvent(in(d, "fraResultado"), &release);
            QVERIFY(in(d, "cmdCorrigeDados")->isVisibleTo(&d));
        });
        // Counts the indexes on CLIENTES named ind2.
        int ind2 = 0;  // asked of the engine, on a file or on a server
        for (const db::Index& ix : s.db()->tableDef(QStringLiteral("CLIENTES")).indexes)
            ind2 += ix.name == QLatin1String("ind2") ? 1 : 0;
        QCOMPARE(ind2, 1);
        // After the window closes, a step forward must still succeed and land on the second
        // person.
        QVERIFY(s.screen().CmdNavegProx());
        QCOMPARE(s.text("lblNseq"), QStringLiteral("2"));
    }
};

// Runs every private slot above as a test case inside a full application object.
QTEST_MAIN(TestBatchWindow)
#include "tst_batch_window.moc"
