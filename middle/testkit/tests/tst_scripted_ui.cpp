// The scripted Ui the tests of every window rely on, and the seam's small text rules.
//
// The cases that must fail a test run in a child process (this same program started with
// --failing <case>), so this suite can check that they do fail, and how.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "middle/testkit/scripted_ui.h"

using ui::Answer;
using ui::Buttons;
using ui::Icon;
using ui::ScriptedUi;

// Lets Buttons and Answer be held in a QVariant, as QTest data and comparisons of these types may
// need.
Q_DECLARE_METATYPE(ui::Buttons)
Q_DECLARE_METATYPE(ui::Answer)

namespace {

// Spells an answer for the qInfo lines that failures() looks for in the child's output, such as
// "answered Cancel". "?" covers any value outside the four.
const char* answerText(Answer a) {
    switch (a) {
        case Answer::Ok:
            return "Ok";
        case Answer::Cancel:
            return "Cancel";
        case Answer::Yes:
            return "Yes";
        case Answer::No:
            return "No";
    }
    return "?";
}

// A small window of our own: a name and an OK button that refuses an empty name.
class NameDialog : public QDialog {
  public:
    // The object name "frmNome" is what expectModal's objectName and the wrongModal case compare
    // against. The dialog reports an empty name through the same Ui, so a test that clicks OK on
    // an empty field must also expect that message.
    explicit NameDialog(ui::Ui& ui) : ui_(ui) {
        setObjectName(QStringLiteral("frmNome"));
        setWindowTitle(QStringLiteral("Nome"));
        auto* layout = new QVBoxLayout(this);
        txtNome = new QLineEdit(this);
        txtNome->setObjectName(QStringLiteral("txtNome"));
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("cmdOk"));
        layout->addWidget(txtNome);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, [this] {
            // Returning before accept() leaves the dialog visible and its result unchanged, so a
            // later click can still accept it.
            if (txtNome->text().isEmpty()) {
                ui_.inform(QStringLiteral("Digite o nome."));
                return;
            }
            accept();
        });
    }
    // Public so a test can read the typed name after the window closes.
    QLineEdit* txtNome;

  private:
    // Held by reference, so the Ui must outlive the dialog.
    ui::Ui& ui_;
};

}  // namespace

// ---- Cases that must fail, run only in a child process ------------------------------------------

class FailingCases : public QObject {
    Q_OBJECT
  private slots:
    // Must pass: the inform text contains the expected "salvos". It checks that the child runner
    // itself reports a pass and exits with 0.
    void control() {
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("salvos"));
        ui.inform(QStringLiteral("Dados foram salvos !"));
        ui.verifyDone();
    }
    // Nothing is queued, so the double fails the test and still returns. A Yes/No box gets Cancel,
    // which the qInfo line shows as "answered Cancel".
    void unexpectedMessage() {
        ScriptedUi ui;
        const Answer a = ui.message(QStringLiteral("Excluir esta pessoa ?"), Buttons::YesNo);
        qInfo("answered %s", answerText(a));
    }
    void unexpectedInput() {
        ScriptedUi ui;
        // An unexpected input box is answered with nullopt, printed as "cancelled".
        const auto a = ui.input(QStringLiteral("Nome do filtro"));
        qInfo("answered %s", a ? "text" : "cancelled");
    }
    // The next expectation is an open-file dialog, so a message box is the wrong kind. The test
    // fails and the box is answered Cancel. The file expectation stays queued, and verifyDone then
    // reports it as never shown.
    void wrongKind() {
        ScriptedUi ui;
        ui.expectOpenFile(QStringLiteral("/tmp/contatos.csv"));
        const Answer a = ui.message(QStringLiteral("Salvar ?"), Buttons::YesNoCancel);
        qInfo("answered %s", answerText(a));
        ui.verifyDone();
    }
    void wrongText() {
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("Dados foram salvos"));
        // The kind matches but the shown text lacks the expected part, so only the "does not
        // contain" failure is reported.
        ui.inform(QStringLiteral("Erro ao gravar"));
    }
    // Yes is not a button of an Ok box. This is reported as a failure, and the call is answered
    // Ok, as the output row shows.
    void answerNotAButton() {
        ScriptedUi ui;
        ui.expectMessage(Answer::Yes);
        const Answer a = ui.message(QStringLiteral("Gravado."), Buttons::Ok);
        qInfo("answered %s", answerText(a));
    }
    // The unused expectation is reported by the destructor as the function ends. Being inside a
    // test function, this fails the test rather than aborting the program.
    void leftUnused() {
        ScriptedUi ui;
        ui.expectMessage(QStringLiteral("Senha incorreta"));
    }
    // verifyDone reports the save dialog and drops it, so the count printed afterwards is 0.
    void leftUnusedVerifyDone() {
        ScriptedUi ui;
        ui.expectSaveFile(QStringLiteral("/tmp/copia.dbk"));
        ui.verifyDone();
        qInfo("pending %d", ui.pendingExpectations());
    }
    // The expectation names frmGrupos but the window is frmNome. fill never runs, and runModal
    // returns 0, printed as "result 0 filled 0".
    void wrongModal() {
        ScriptedUi ui;
        bool filled = false;
        ui.expectModal(
            [&filled](QDialog&) {
                filled = true;
                return int(QDialog::Accepted);
            },
            QStringLiteral("frmGrupos"));
        NameDialog dialog(ui);
        const int r = ui.runModal(dialog);
        qInfo("result %d filled %d", r, filled ? 1 : 0);
    }
};

// ---- The suite
// -----------------------------------------------------------------------------------

class TestScriptedUi : public QObject {
    Q_OBJECT
  private slots:
    // Data-driven checks of the seam's text helpers come first, then the double's behaviour, then
    // the failing cases run in a child process.
    void shownTitle_data();
    void shownTitle();
    void shownText_data();
    void shownText();
    void qtNameFilter_data();
    void qtNameFilter();
    void withDefaultExtension_data();
    void withDefaultExtension();

    void messagesAnsweredInOrderAndRecorded();
    void messageTextMayBeAPart();
    void inputAnsweredOrCancelled();
    void fileDialogsAndTheDefaultExtension();
    void fontColourAndPrinter();
    void modalWindowFilledByObjectNames();
    void recordsWhatNeedsNoAnswer();
    void clockAndScreenAreTheTests();

    void failures_data();
    void failures();
};

// Only an empty title, null or "", is replaced by "TELMORA". A blank title is shown as given.
void TestScriptedUi::shownTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << QStringLiteral("TELMORA");
    QTest::newRow("empty text") << QStringLiteral("") << QStringLiteral("TELMORA");
    QTest::newRow("own") << QStringLiteral("Telmora-DADOS ALTERADOS")
                         << QStringLiteral("Telmora-DADOS ALTERADOS");
    QTest::newRow("blank kept") << QStringLiteral(" ") << QStringLiteral(" ");
}

void TestScriptedUi::shownTitle() {
    QFETCH(QString, title);
    QFETCH(QString, shown);
    QCOMPARE(ui::shownTitle(title), shown);
}

void TestScriptedUi::shownText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Each CR, alone or as part of CRLF, becomes one LF. "\r\n\r" gives two: the CRLF is one break
    // and the trailing CR another.
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("two CR") << QStringLiteral("a\r\rb") << QStringLiteral("a\n\nb");
    QTest::newRow("CR LF CR") << QStringLiteral("\r\n\r") << QStringLiteral("\n\n");
    QTest::newRow("LF kept") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    QTest::newRow("plain") << QStringLiteral("Senha incorreta")
                           << QStringLiteral("Senha incorreta");
}

void TestScriptedUi::shownText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ui::shownText(text), shown);
}

// "description|patterns" pairs become Qt filters joined by ";;", with the semicolons between
// patterns turned into spaces. A description that already ends with its patterns in parentheses is
// not given them twice; other parentheses stay. Text with no "|" passes through unchanged.
void TestScriptedUi::qtNameFilter_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qt");
    QTest::newRow("pattern as its own description")
        << QStringLiteral("*.dbk|*.dbk") << QStringLiteral("*.dbk (*.dbk)");
    QTest::newRow("two patterns") << QStringLiteral("Arquivos texto|*.txt;*.csv")
                                  << QStringLiteral("Arquivos texto (*.txt *.csv)");
    QTest::newRow("description already names them")
        << QStringLiteral("Bancos (*.dbk)|*.dbk|Todos os arquivos|*.*")
        << QStringLiteral("Bancos (*.dbk);;Todos os arquivos (*.*)");
    QTest::newRow("named with semicolons") << QStringLiteral("Imagens (*.jpg;*.bmp)|*.jpg;*.bmp")
                                           << QStringLiteral("Imagens (*.jpg *.bmp)");
    QTest::newRow("other parentheses kept")
        << QStringLiteral("Texto (listas)|*.txt") << QStringLiteral("Texto (listas) (*.txt)");
    QTest::newRow("pattern alone") << QStringLiteral("*.txt") << QStringLiteral("*.txt");
    QTest::newRow("empty") << QString() << QString();
}

void TestScriptedUi::qtNameFilter() {
    QFETCH(QString, filter);
    QFETCH(QString, qt);
    QCOMPARE(ui::qtNameFilter(filter), qt);
}

// The extension is added only when the file part has none. A dot in a folder name does not count,
// a trailing dot is completed, and a leading dot in ext is not doubled. An empty ext, or an empty
// (cancelled) name, leaves the name as it is.
void TestScriptedUi::withDefaultExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QString>("result");
    QTest::newRow("added") << "/dados/agenda"
                           << "dbk"
                           << "/dados/agenda.dbk";
    QTest::newRow("has it") << "/dados/agenda.dbk"
                            << "dbk"
                            << "/dados/agenda.dbk";
    QTest::newRow("has another") << "/dados/agenda.txt"
                                 << "dbk"
                                 << "/dados/agenda.txt";
    QTest::newRow("dot in folder") << "/dados/v1.2/agenda"
                                   << "dbk"
                                   << "/dados/v1.2/agenda.dbk";
    QTest::newRow("trailing dot") << "/dados/agenda."
                                  << "dbk"
                                  << "/dados/agenda.dbk";
    QTest::newRow("written with dot") << "agenda"
                                      << ".dbk"
                                      << "agenda.dbk";
    QTest::newRow("no default") << "agenda"
                                << ""
                                << "agenda";
    QTest::newRow("cancelled") << ""
                               << "dbk"
                               << "";
}

void TestScriptedUi::withDefaultExtension() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QString, result);
    QCOMPARE(ui::withDefaultExtension(name, ext), result);
}

// Four message expectations are used in the order queued. The recorded calls keep each box's
// title, buttons, icon, default button and the answer the double gave.
void TestScriptedUi::messagesAnsweredInOrderAndRecorded() {
    ScriptedUi ui;
    ui.expectMessage(Answer::No);
    ui.expectMessage(Answer::Yes);
    ui.expectMessage();
    // Cancel is a valid answer on a Yes/No box: the box closed with Esc.
    ui.expectMessage(Answer::Cancel);  // a Yes/No box closed with Esc

    QCOMPARE(ui.message(QStringLiteral("Deseja salvar alterações dos dados ? "), Buttons::YesNo,
                        Icon::Question, QStringLiteral("Telmora-DADOS ALTERADOS"), Answer::Yes),
             Answer::No);
    // ask() returns true on Yes. Its third argument becomes the recorded default button, and its
    // empty title is recorded as shown, "TELMORA".
    QVERIFY(ui.ask(QStringLiteral("Excluir ?"), QString(), Answer::No));
    ui.inform(QStringLiteral("Primeira linha\rSegunda linha"), QString(), Icon::Exclamation);
    QCOMPARE(ui.message(QStringLiteral("Excluir ?"), Buttons::YesNo), Answer::Cancel);
    ui.verifyDone();

    const QList<ScriptedUi::Call> shown = ui.messages();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[3].answer, Answer::Cancel);
    QCOMPARE(shown[0].title, QStringLiteral("Telmora-DADOS ALTERADOS"));
    QCOMPARE(shown[0].text, QStringLiteral("Deseja salvar alterações dos dados ? "));
    QCOMPARE(shown[0].buttons, Buttons::YesNo);
    QCOMPARE(shown[0].icon, Icon::Question);
    QCOMPARE(shown[0].defaultButton, Answer::Yes);
    QCOMPARE(shown[0].answer, Answer::No);
    QCOMPARE(shown[1].title, QStringLiteral("TELMORA"));
    QCOMPARE(shown[1].defaultButton, Answer::No);
    QCOMPARE(shown[1].answer, Answer::Yes);
    // The record holds the shown text, so inform's CR has become a line break.
    QCOMPARE(shown[2].text, QStringLiteral("Primeira linha\nSegunda linha"));
    QCOMPARE(shown[2].icon, Icon::Exclamation);
    QCOMPARE(shown[2].buttons, Buttons::Ok);
    QCOMPARE(ui.lastMessage().text, shown[3].text);
    QVERIFY(ui.failures().isEmpty());
}

void TestScriptedUi::messageTextMayBeAPart() {
    ScriptedUi ui;
    // The expected part may be written with the carriage return the code uses.
    ui.expectMessage(QStringLiteral("800x600.\rA configuração"));
    ui.expectMessage(QStringLiteral("não encontrado !"));
    ui.message(QStringLiteral("Este programa requer a configuração do monitor de no mínimo "
                              "800x600.\rA configuração atual não é apropriada."),
               Buttons::Ok, Icon::Exclamation);
    ui.inform(QStringLiteral("Silva não encontrado !"));
    ui.verifyDone();
    QCOMPARE(ui.messageTexts().size(), 2);
    QVERIFY(ui.failures().isEmpty());
}

// All three input kinds are taken from Input expectations. An empty QString answer is an accepted
// empty box, unlike nullopt, which cancels.
void TestScriptedUi::inputAnsweredOrCancelled() {
    ScriptedUi ui;
    ui.expectInput(QStringLiteral("segredo"), QStringLiteral("senha"));
    ui.expectInput(std::nullopt);
    ui.expectInput(QString());

    QCOMPARE(ui.secretInput(QStringLiteral("Digite a senha"), QStringLiteral("Telmora")),
             std::optional<QString>(QStringLiteral("segredo")));
    QCOMPARE(ui.input(QStringLiteral("Nome do filtro:"), QString(), QStringLiteral("Filtro1")),
             std::optional<QString>());
    const auto empty = ui.input(QStringLiteral("Valor"));
    QVERIFY(empty.has_value());
    QVERIFY(empty->isEmpty());
    ui.verifyDone();

    const auto inputs = ui.callsOf(ScriptedUi::Kind::Input);
    QCOMPARE(inputs.size(), 3);
    QVERIFY(inputs[0].secret);
    QCOMPARE(inputs[0].title, QStringLiteral("Telmora"));
    QCOMPARE(inputs[0].text, QStringLiteral("Digite a senha"));
    QVERIFY(!inputs[1].secret);
    QCOMPARE(inputs[1].title, QStringLiteral("TELMORA"));
    QCOMPARE(inputs[1].initial, QStringLiteral("Filtro1"));
    QCOMPARE(inputs[1].maxLength, 0);

    // A limited box takes what fits, as typing into it would.
    ui.expectInput(QStringLiteral("Clientes de março de 2024"));
    ui.expectInput(QStringLiteral("curto"));
    QCOMPARE(ui.limitedInput(QStringLiteral("Nome"), QString(), QString(), 20),
             std::optional<QString>(QStringLiteral("Clientes de março de")));
    QCOMPARE(ui.limitedInput(QStringLiteral("Nome"), QString(), QString(), 20),
             std::optional<QString>(QStringLiteral("curto")));
    QCOMPARE(ui.callsOf(ScriptedUi::Kind::Input).last().maxLength, 20);
    ui.verifyDone();
}

void TestScriptedUi::fileDialogsAndTheDefaultExtension() {
    ScriptedUi ui;
    ui.expectOpenFile(QStringLiteral("/dados/contatos.csv"));
    // With the request's defaultExt "dbk", "/dados/copia" becomes "/dados/copia.dbk".
    // "/dados/copia.bak" keeps its own extension, and an empty name stays empty as a cancel.
    ui.expectSaveFile(QStringLiteral("/dados/copia"));
    ui.expectSaveFile(QStringLiteral("/dados/copia.bak"));
    ui.expectSaveFile(QString());

    ui::FileRequest open;
    open.title = QStringLiteral("Importar");
    open.filter = QStringLiteral("*.csv|*.csv");
    QCOMPARE(ui.openFileName(open), QStringLiteral("/dados/contatos.csv"));
    ui::FileRequest save;
    save.filter = QStringLiteral("*.dbk|*.dbk");
    save.defaultExt = QStringLiteral("dbk");
    QCOMPARE(ui.saveFileName(save), QStringLiteral("/dados/copia.dbk"));
    QCOMPARE(ui.saveFileName(save), QStringLiteral("/dados/copia.bak"));
    QCOMPARE(ui.saveFileName(save), QString());
    ui.verifyDone();

    // The request is recorded as the code made it, with the filter still in its "|" form.
    const auto opened = ui.callsOf(ScriptedUi::Kind::OpenFile);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].file.title, QStringLiteral("Importar"));
    QCOMPARE(opened[0].file.filter, QStringLiteral("*.csv|*.csv"));
    QCOMPARE(ui.callsOf(ScriptedUi::Kind::SaveFile).size(), 3);
}

void TestScriptedUi::fontColourAndPrinter() {
    ScriptedUi ui;
    QFont courier(QStringLiteral("Courier New"), 10);
    ui.expectFont(courier);
    ui.expectFont(std::nullopt);
    ui.expectColor(QColor(0, 0, 159));
    ui.expectColor(std::nullopt);
    // The PDF path lies in a temporary folder, which is removed when the function ends.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    // The setUp function runs on the printer handed to choosePrinter, which is why its output file
    // name is checked after acceptance. The rejected call below has no setUp.
    ui.expectPrinter(true, [&pdf](QPrinter& p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    });
    ui.expectPrinter(false);

    QCOMPARE(ui.chooseFont(QFont()), std::optional<QFont>(courier));
    QVERIFY(!ui.chooseFont(QFont()).has_value());
    QCOMPARE(ui.chooseColor(Qt::white), std::optional<QColor>(QColor(0, 0, 159)));
    QVERIFY(!ui.chooseColor(Qt::white).has_value());
    QPrinter printer;
    QVERIFY(ui.choosePrinter(printer, nullptr));
    QCOMPARE(printer.outputFileName(), pdf);
    QPrinter other;
    QVERIFY(!ui.choosePrinter(other, nullptr));
    ui.verifyDone();
}

// fill runs while the window is shown. The modal expectation is taken before fill runs, so the
// message the window raises inside fill uses the next queued expectation. The first click, with an
// empty name, leaves the window open. The second, after typing "Ana", accepts and hides it, and
// fill returns d.result(), which runModal gives back.
void TestScriptedUi::modalWindowFilledByObjectNames() {
    ScriptedUi ui;
    bool shownWhileFilled = false;
    // First try with an empty name: the window answers with its own message and stays open.
    ui.expectModal(
        [&shownWhileFilled](QDialog& d) {
            shownWhileFilled = d.isVisible();
            auto* ok = d.findChild<QPushButton*>(QStringLiteral("cmdOk"));
            QTest::mouseClick(ok, Qt::LeftButton);
            if (d.isVisible()) {
                d.findChild<QLineEdit*>(QStringLiteral("txtNome"))->setText(QStringLiteral("Ana"));
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            return d.result();
        },
        QStringLiteral("frmNome"));
    ui.expectMessage(QStringLiteral("Digite o nome."));

    NameDialog dialog(ui);
    QCOMPARE(ui.runModal(dialog), int(QDialog::Accepted));
    QVERIFY(shownWhileFilled);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.txtNome->text(), QStringLiteral("Ana"));
    ui.verifyDone();

    // The modal record holds the object name and window title. Because it is made before fill
    // runs, the message raised inside the window comes after it in calls().
    const auto modal = ui.callsOf(ScriptedUi::Kind::Modal);
    QCOMPARE(modal.size(), 1);
    QCOMPARE(modal[0].dialog, QStringLiteral("frmNome"));
    QCOMPARE(modal[0].title, QStringLiteral("Nome"));
    // The message came from inside the window, after it opened.
    QCOMPARE(ui.calls().last().kind, ScriptedUi::Kind::Message);
}

// None of these calls needs an expectation; each is only recorded, in call order. startProgram
// returns true by default, then whatever setStartProgramResult last set. The pause observer gets
// each pause's ms after the pause is recorded.
void TestScriptedUi::recordsWhatNeedsNoAnswer() {
    ScriptedUi ui;
    QList<int> seen;
    ui.onPause([&seen](int ms) { seen << ms; });
    ui.openUrl(QUrl(QStringLiteral("mailto:ana@exemplo.com.br")));
    ui.openUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/relatorio.htm")));
    QVERIFY(ui.startProgram(QStringLiteral("zoridova"), {QStringLiteral("5551234")}));
    ui.setStartProgramResult(false);
    QVERIFY(!ui.startProgram(QStringLiteral("vintrop"), {}, QStringLiteral("/opt/telmora")));
    ui.setBusy(true);
    QVERIFY(ui.isBusy());
    ui.pause(900);
    ui.setBusy(false);
    ui.beep();

    QCOMPARE(ui.openedUrls(),
             (QList<QUrl>{QUrl(QStringLiteral("mailto:ana@exemplo.com.br")),
                          QUrl::fromLocalFile(QStringLiteral("/tmp/relatorio.htm"))}));
    const auto started = ui.startedPrograms();
    QCOMPARE(started.size(), 2);
    QCOMPARE(started[0].program, QStringLiteral("zoridova"));
    QCOMPARE(started[0].arguments, QStringList{QStringLiteral("5551234")});
    QCOMPARE(started[1].workingFolder, QStringLiteral("/opt/telmora"));
    QCOMPARE(ui.pauses(), QList<int>{900});
    QCOMPARE(seen, QList<int>{900});
    QCOMPARE(ui.busyChanges(), (QList<bool>{true, false}));
    QVERIFY(!ui.isBusy());
    QCOMPARE(ui.beeps(), 1);
    // The busy pointer was on exactly around the pause.
    const auto& calls = ui.calls();
    // Finds the first Pause record, or -1 when there is none. The records right before and after
    // it must be the two busy changes.
    const int pauseAt = [&calls] {
        for (int i = 0; i < calls.size(); ++i)
            if (calls[i].kind == ScriptedUi::Kind::Pause) return i;
        return -1;
    }();
    // Checking pauseAt > 0 also keeps the pauseAt - 1 index in range.
    QVERIFY(pauseAt > 0);
    QCOMPARE(calls[pauseAt - 1].kind, ScriptedUi::Kind::Busy);
    QCOMPARE(calls[pauseAt + 1].kind, ScriptedUi::Kind::Busy);
}

void TestScriptedUi::clockAndScreenAreTheTests() {
    ScriptedUi ui;
    const QDateTime when(QDate(2003, 12, 25), QTime(23, 59, 30));
    ui.setNow(when);
    QCOMPARE(ui.now(), when);
    QCOMPARE(ui.today(), QDate(2003, 12, 25));
    // Pausing records the 1500 ms without moving the clock, so now() still returns the set time.
    ui.pause(1500);  // pauses only record: the clock stands still
    QCOMPARE(ui.now(), when);
    ui.setScreenSize(QSize(640, 480));
    QCOMPARE(ui.screenSize(), QSize(640, 480));
}

// Each row names a FailingCases slot, whether the child must exit non-zero, and lines its merged
// output must contain. Besides the double's failure words, the qInfo lines prove that the case
// went on after the failure with a backing-out answer.
void TestScriptedUi::failures_data() {
    QTest::addColumn<QString>("testCase");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("output");
    QTest::newRow("control") << "control" << false << QStringList{"PASS   : FailingCases::control"};
    QTest::newRow("unexpected message")
        << "unexpectedMessage" << true
        << QStringList{
               "unexpected message box \"Excluir esta pessoa ?\": nothing more was expected",
               "answered Cancel"};
    QTest::newRow("unexpected input")
        << "unexpectedInput" << true
        << QStringList{"unexpected input box \"Nome do filtro\"", "answered cancelled"};
    QTest::newRow("another kind than the next")
        << "wrongKind" << true
        << QStringList{
               "unexpected message box \"Salvar ?\"; expected next: open-file dialog "
               "answered \"/tmp/contatos.csv\"",
               "answered Cancel", "expected but never shown: open-file dialog"};
    QTest::newRow("other text")
        << "wrongText" << true
        << QStringList{"message box \"Erro ao gravar\" does not contain \"Dados foram salvos\""};
    QTest::newRow("answer not on the box")
        << "answerNotAButton" << true
        << QStringList{"message box \"Gravado.\" has no Yes button", "answered Ok"};
    QTest::newRow("left unused, destroyed")
        << "leftUnused" << true
        << QStringList{"expected but never shown: message box containing \"Senha incorreta\""};
    QTest::newRow("left unused, verifyDone")
        << "leftUnusedVerifyDone" << true
        << QStringList{"expected but never shown: save-file dialog answered \"/tmp/copia.dbk\"",
                       "pending 0"};
    QTest::newRow("another window")
        << "wrongModal" << true
        << QStringList{"modal window frmNome opened; expected frmGrupos", "result 0 filled 0"};
}

void TestScriptedUi::failures() {
    QFETCH(QString, testCase);
    QFETCH(bool, fails);
    QFETCH(QStringList, output);

    // One channel carries both QTest's report and the qInfo lines, so everything is read at once.
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--failing"), testCase});
    QVERIFY(child.waitForStarted());
    // A double that waited for a person would never end; ours must end on its own.
    QVERIFY2(child.waitForFinished(60000), "the failing case did not end");
    const QString text = QString::fromUtf8(child.readAll());
    // A normal exit is required, so an abort or crash in the child is caught even when the exit
    // code would look like a failure.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QVERIFY2((child.exitCode() != 0) == fails, qPrintable(text));
    if (fails)
        QVERIFY2(text.contains(QStringLiteral("FAIL!  : FailingCases::") + testCase),
                 qPrintable(text));
    for (const QString& line : output)
        QVERIFY2(text.contains(line), qPrintable(line + "\n---\n" + text));
}

// With --failing, the arguments after the flag go to qExec behind argv[0], so the case name
// selects one FailingCases slot. Otherwise the suite runs on the command line as given. The
// QApplication exists first in both paths, since the dialogs and printers need it.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--failing") == 0) {
        FailingCases cases;
        QStringList args{QString::fromLocal8Bit(argv[0])};
        for (int i = 2; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return QTest::qExec(&cases, args);
    }
    TestScriptedUi suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tst_scripted_ui.moc"
