// The extraction tool's window, driven by its controls' names with scripted dialogs.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "extractor/frm_extracao.h"
#include "extractor/tests/scripted_vintrop_ui.h"
#include "extractor/text_codec.h"
#include "middle/testkit/accessibility_check.h"
#include "middle/theme/accessible_names.h"
#include "middle/theme/focus_style.h"

using vintrop::Folders;
using vintrop::frmExtracao;

namespace {

// Finds a child by object name and stops the whole run with qFatal when it is absent, so a renamed
// control fails loudly instead of leading to a null pointer.
template <typename T>
T* control(QWidget& w, const QString& name) {
    T* c = w.findChild<T*>(name);
    if (!c) qFatal("no control %s", qPrintable(name));
    return c;
}

// Returns a marker instead of empty bytes when the file cannot be opened, so a failed comparison
// shows that the file was missing.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

}  // namespace

// Each test gets a fresh window, fresh temporary folders and a reset ScriptedVintropUi. Every
// dialog answer must be queued with an expect call before the click that asks for it, and the UI
// records each request as a line in events.
class TestVintropWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void captionsAndStartState_data();
    void captionsAndStartState();
    void separatorFieldFollowsItsBox();
    void fileListCommands();
    void efetuarChecks_data();
    void efetuarChecks();
    void extractionRunOnSeveralFiles();
    void extrairDoArq1KeepsCounters();
    void extractionNamesUnreadableFiles();
    void sumRunOpensBothResults();
    void exclusiveRun();
    void listOperationFailureIsShown();
    void charactersOutsideWindows1252AreReported();
    void closingDuringARunStopsIt_data();
    void closingDuringARunStopsIt();
    void resultThatCannotBeOpenedIsNamed();
    void blackListEditCreatesAndOpens();
    void blackListEditReportsUnwritableFolder();
    void blackListReload();
    void helpMessage();
    void browseButtons_data();
    void browseButtons();
    void readableAndNamed_data();
    void readableAndNamed();

  private:
    // Writes the bytes into the data folder and returns the full path; a short write stops the
    // run.
    QString file(const QString& name, const QByteArray& bytes);
    QString label(const char* name) { return control<QLabel>(*w_, name)->text(); }
    void click(const char* name) { control<QPushButton>(*w_, name)->click(); }
    void choose(const QString& name) { control<QRadioButton>(*w_, name)->setChecked(true); }
    // The answer is queued before the click; an empty list plays the part of a cancelled dialog.
    void addFiles(const QStringList& files) {
        ui_.expectChooseFiles(files);
        click("cmdArqMais");
    }
    // Always in the order lblLidos, lblOk, lblDespreazdo, which every counters() comparison below
    // relies on.
    QStringList counters() { return {label("lblLidos"), label("lblOk"), label("lblDespreazdo")}; }

    // data_ holds input files; program_ and temp_ back Folders.program and Folders.temp.
    std::unique_ptr<QTemporaryDir> data_, program_, temp_;
    Folders folders_;
    ScriptedVintropUi ui_;
    std::unique_ptr<frmExtracao> w_;
};

void TestVintropWindow::init() {
    data_ = std::make_unique<QTemporaryDir>();
    program_ = std::make_unique<QTemporaryDir>();
    temp_ = std::make_unique<QTemporaryDir>();
    // The trailing slash lets tests build paths by plain concatenation, such as folders_.temp +
    // "result_import.txt".
    folders_ = Folders{program_->path() + "/", temp_->path() + "/"};
    // Reset before the window is built, so nothing queued or recorded by the previous test reaches
    // this one.
    ui_.reset();
    w_ = std::make_unique<frmExtracao>(ui_, folders_);
}

void TestVintropWindow::cleanup() {
    // The window goes first, so anything it does while being destroyed is recorded before
    // verifyDone runs.
    w_.reset();
    ui_.verifyDone();
}

QString TestVintropWindow::file(const QString& name, const QByteArray& bytes) {
    const QString path = data_->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
    return path;
}

void TestVintropWindow::captionsAndStartState_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const QList<std::pair<const char*, QString>> rows = {
        {"cmdArqMais", "Adicionar arquivos"},
        {"cmdArqMenos", "Excluir arquivos da lista"},
        {"cmdArqSubir", "Subir o arquivo selecionado na lista"},
        {"cmdArqLimpar", "Limpar lista"},
        {"fraOperacoes", "Operações (resultam em novos arquivos txt com os resultados) "},
        {"optOeracoes0", "Extrair e-mails dos arquivos   (pode repetir)"},
        {"optOeracoes1", "Somar e-mails dos arquivos   (não repeti)"},
        {"optOeracoes2", "E-mails que estão no primeiro arquivo mas não nos demais  (não repeti)"},
        {"cmdEfetuar", "Efetuar"},
        {"fraOpcoes", "Opções"},
        {"optClassificar0", "Não classificar"},
        {"optClassificar1", "Classificar por Dominio"},
        {"optClassificar2", "Classificar por Nome"},
        {"chkSeparador", "Na mesma linha separados por"},
        {"chkArq0", "Sites  ou"},
        {"chkArq1", "E-mails"},
        {"chkArq2", "www"},
        {"Check1", "Verificar e não repetir"},
        {"chkDominio", "Incluir dominio a esquerda"},
        {"cmdListaNegra", "Editar &Lista Negra"},
        {"cmdListaNegraRecarregar", "&Recarregar Lista Negra"},
        {"cmdFechar", "&SAIR"},
        {"cmdExtrairArqIncial", "Extrair do Arq. 1"},
        {"cmdProcurar", "&Procurar"},
        {"cmdProcurar2", "P&rocurar"},
    };
    // Each row is named after its control, so a failure names the control.
    for (const auto& [name, caption] : rows) QTest::newRow(name) << QString(name) << caption;
}

void TestVintropWindow::captionsAndStartState() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QCOMPARE(w_->windowTitle(),
             QStringLiteral("Vintrop - Extração de emails de arquivos e operações com arquivos"));
    QObject* c = w_->findChild<QObject*>(name);
    QVERIFY2(c, qPrintable(name));
    // A caption wrapped beside its button is the button's name (the button shows none itself).
    auto* button = qobject_cast<QAbstractButton*>(c);
    // A group box is read by its title, a button with no text by its accessible name, and anything
    // else by its "text" property, as labels and check boxes have.
    const QString text = qobject_cast<QGroupBox*>(c)          ? static_cast<QGroupBox*>(c)->title()
                         : button && button->text().isEmpty() ? button->accessibleName()
                                                              : c->property("text").toString();
    QCOMPARE(text, caption);
    // Start: empty list, counters at zero, no operation, no order.
    QCOMPARE(control<QListWidget>(*w_, "lstArquivos")->count(), 0);
    // lblListados counts the list entries; it starts at zero along with the three run counters.
    for (const char* n : {"lblLidos", "lblOk", "lblDespreazdo", "lblListados"})
        QCOMPARE(label(n), QStringLiteral("0"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(!control<QRadioButton>(*w_, QStringLiteral("optOeracoes%1").arg(i))->isChecked());
    QVERIFY(control<QRadioButton>(*w_, "optClassificar0")->isChecked());
}

void TestVintropWindow::separatorFieldFollowsItsBox() {
    auto* field = control<QLineEdit>(*w_, "txtSeparador");
    QCOMPARE(field->text(), QStringLiteral(","));
    QVERIFY(!field->isEnabled());
    control<QCheckBox>(*w_, "chkSeparador")->setChecked(true);
    QVERIFY(field->isEnabled());
    control<QCheckBox>(*w_, "chkSeparador")->setChecked(false);
    QVERIFY(!field->isEnabled());
}

// Adding, moving, removing and clearing list entries, with lblListados kept in step.
void TestVintropWindow::fileListCommands() {
    auto* list = control<QListWidget>(*w_, "lstArquivos");
    addFiles({"/d/a.txt", "/d/b.txt", "/d/c.txt"});
    QCOMPARE(ui_.filters.last(), QStringLiteral("All Files (*)"));
    addFiles({"/d/a.txt"});  // duplicates allowed
    addFiles({});            // cancelled
    // Duplicates are kept and a cancelled dialog adds nothing: 3 + 1 + 0 = 4 entries.
    QCOMPARE(w_->arquivos(), QStringList({"/d/a.txt", "/d/b.txt", "/d/c.txt", "/d/a.txt"}));
    QCOMPARE(label("lblListados"), QStringLiteral("4"));

    // With no current row, Excluir and Subir leave the list alone.
    click("cmdArqMenos");  // nothing selected
    click("cmdArqSubir");
    QCOMPARE(list->count(), 4);

    // Row 2 (c.txt) moves to row 1, and the selection follows it.
    list->setCurrentRow(2);
    click("cmdArqSubir");
    QCOMPARE(w_->arquivos(), QStringList({"/d/a.txt", "/d/c.txt", "/d/b.txt", "/d/a.txt"}));
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(list->item(1)->isSelected());
    // The first click moves c.txt to row 0; the second does nothing because the entry is already
    // first.
    click("cmdArqSubir");
    click("cmdArqSubir");  // already first
    QCOMPARE(w_->arquivos(), QStringList({"/d/c.txt", "/d/a.txt", "/d/b.txt", "/d/a.txt"}));
    QCOMPARE(list->currentRow(), 0);

    list->setCurrentRow(2);
    click("cmdArqMenos");
    QCOMPARE(w_->arquivos(), QStringList({"/d/c.txt", "/d/a.txt", "/d/a.txt"}));
    QCOMPARE(label("lblListados"), QStringLiteral("3"));
    // After a removal no row is current, so this click removes nothing.
    click("cmdArqMenos");  // the removal leaves nothing selected
    QCOMPARE(list->count(), 3);

    click("cmdArqLimpar");
    QCOMPARE(list->count(), 0);
    QCOMPARE(label("lblListados"), QStringLiteral("0"));
}

// Rows give the number of files, the operation index (-1 for none chosen) and the expected message
// (empty for none).
void TestVintropWindow::efetuarChecks_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list does nothing") << 0 << 0 << QString();
    QTest::newRow("no operation chosen") << 2 << -1 << "Escolha uma operação.";
    QTest::newRow("exclusive needs two files")
        << 1 << 2 << QStringLiteral("É preciso indicar pelo menos 2 arquivos.");
}

void TestVintropWindow::efetuarChecks() {
    QFETCH(int, files);
    QFETCH(int, operation);
    QFETCH(QString, message);
    QStringList paths;
    for (int i = 0; i < files; ++i) paths << file(QStringLiteral("f%1.txt").arg(i), "a@b.com\n");
    if (files > 0) addFiles(paths);
    if (operation >= 0) choose(QStringLiteral("optOeracoes%1").arg(operation));
    // 7 marks the counters: if it survives the click, no run started or reset them.
    control<QLabel>(*w_, "lblOk")->setText(QStringLiteral("7"));
    // Only events recorded from here on belong to the click.
    const int before = ui_.events.size();
    if (!message.isEmpty()) ui_.expectMessage();
    click("cmdEfetuar");
    const QStringList after = ui_.events.mid(before);
    if (message.isEmpty())
        QCOMPARE(after, QStringList());
    else
        QCOMPARE(after, QStringList({"message: " + message}));
    QCOMPARE(label("lblOk"), QStringLiteral("7"));  // the window stays as it was
    QVERIFY(!QFileInfo::exists(folders_.temp + "result_import.txt"));
}

// Extraction with ordering by name: addresses are lower-cased and ordered within each file,
// duplicates across files are kept, and lines end in CRLF. a.html gives ana then zeca, b.csv gives
// bia then zeca, and c.txt gives caio.
void TestVintropWindow::extractionRunOnSeveralFiles() {
    addFiles({file("a.html", "<a href=\"mailto:Zeca@Loja.com.br\">Zeca</a> ana@site.com.br\n"),
              file("b.csv", "\"Silva, Bia\",bia@correio.net\r\nzeca@loja.com.br\r\n"),
              file("c.txt", QString("Ação: caio@empresa.com.br").toUtf8())});
    choose("optOeracoes0");
    choose("optClassificar2");  // by name
    // A name in txtArq1 does not change where the extraction result is written.
    control<QLineEdit>(*w_, "txtArq1")->setText(QStringLiteral("lista.txt"));
    ui_.expectOpenFile();
    click("cmdEfetuar");
    const QString result = folders_.temp + "result_import.txt";
    QCOMPARE(ui_.opened, QStringList({result}));
    QCOMPARE(ui_.openedIn, QStringList({folders_.temp}));
    QCOMPARE(readBytes(result), QByteArray("ana@site.com.br\r\nzeca@loja.com.br\r\n"
                                           "bia@correio.net\r\nzeca@loja.com.br\r\n"
                                           "caio@empresa.com.br\r\n"));
    // Five addresses read, five kept, none discarded.
    QCOMPARE(counters(), QStringList({"5", "5", "0"}));
    QCOMPARE(label("lblStatus"), QStringLiteral("   imprimindo parte3\n"));
    // The result is opened after the pause, busy and idle steps, and only once.
    QCOMPARE(ui_.events, QStringList({"chooseFiles: Adicionar arquivos", "pause 500", "busy",
                                      "idle", "open: " + result}));
    // The controls are enabled again after the run.
    QVERIFY(control<QPushButton>(*w_, "cmdArqMais")->isEnabled());
}

// Extrair do Arq. 1 adds to the counters (2 + 2 = 4), while a new Efetuar starts them over at 2.
void TestVintropWindow::extrairDoArq1KeepsCounters() {
    addFiles({file("a.txt", "um@site.com.br dois@site.com.br")});
    choose("optOeracoes0");
    ui_.expectOpenFile();
    click("cmdEfetuar");
    QCOMPARE(counters(), QStringList({"2", "2", "0"}));
    ui_.expectOpenFile();
    click("cmdExtrairArqIncial");
    QCOMPARE(counters(), QStringList({"4", "4", "0"}));
    ui_.expectOpenFile();
    click("cmdEfetuar");
    QCOMPARE(counters(), QStringList({"2", "2", "0"}));
}

// A missing file in the middle does not stop the others being extracted; exactly one message names
// its path.
void TestVintropWindow::extractionNamesUnreadableFiles() {
    const QString missing = data_->filePath("sumiu.txt");
    addFiles({file("a.txt", "um@site.com.br"), missing, file("c.txt", "dois@site.com.br")});
    choose("optOeracoes0");
    ui_.expectOpenFile();
    ui_.expectMessage();
    click("cmdEfetuar");
    QCOMPARE(readBytes(folders_.temp + "result_import.txt"),
             QByteArray("um@site.com.br\r\ndois@site.com.br\r\n"));
    QCOMPARE(ui_.messages.size(), 1);
    QVERIFY2(ui_.messages.first().contains(missing), qPrintable(ui_.messages.first()));
}

// Sum of l1 {a, b} and l2 {b, c}: result1 holds the union a, b, c and result2 the one repeated
// address b. That makes 4 read, 3 kept and 1 discarded. mid(1) skips the chooseFiles event.
void TestVintropWindow::sumRunOpensBothResults() {
    addFiles({file("l1.txt", "a@x.com\nb@x.com\n"), file("l2.txt", "b@x.com\nc@x.com\n")});
    choose("optOeracoes1");
    ui_.expectOpenFile();
    ui_.expectOpenFile();
    click("cmdEfetuar");
    const QString r1 = folders_.temp + "result1.txt";
    const QString r2 = folders_.temp + "result2.txt";
    QCOMPARE(ui_.events.mid(1),
             QStringList({"pause 500", "busy", "idle", "open: " + r1, "pause 500", "open: " + r2}));
    QCOMPARE(readBytes(r1), QByteArray("a@x.com\r\nb@x.com\r\nc@x.com\r\n"));
    QCOMPARE(readBytes(r2), QByteArray("Repetidos:1\r\nb@x.com\r\n"));
    QCOMPARE(counters(), QStringList({"4", "3", "1"}));
}

// Exclusive: l1 {a, b, c} against l2 {b, x}. a and c are exclusive (total 2). Read is 3 + 2 = 5
// and discarded is 3, yet only b is listed as discarded. Unlike the sum run, no pause comes
// between the two opens.
void TestVintropWindow::exclusiveRun() {
    addFiles({file("l1.txt", "a\nb\nc\n"), file("l2.txt", "b\nx\n")});
    choose("optOeracoes2");
    ui_.expectOpenFile();
    ui_.expectOpenFile();
    click("cmdEfetuar");
    const QString r1 = folders_.temp + "result1.txt";
    const QString r2 = folders_.temp + "result2.txt";
    QCOMPARE(ui_.events.mid(1),
             QStringList({"pause 500", "busy", "idle", "open: " + r1, "open: " + r2}));
    QCOMPARE(readBytes(r1), QByteArray("Exclusivos do primeiro arquivo:\r\na\r\nc\r\ntotal:2\r\n"));
    QCOMPARE(readBytes(r2), QByteArray("Foram desprezados:1\r\nb\r\n"));
    QCOMPARE(counters(), QStringList({"5", "2", "3"}));
}

// A missing file in a sum run names the path in double quotes. Nothing is written or opened, and
// Efetuar is usable again.
void TestVintropWindow::listOperationFailureIsShown() {
    const QString missing = data_->filePath("sumiu.txt");
    addFiles({file("l1.txt", "a@x.com\n"), missing});
    choose("optOeracoes1");
    ui_.expectMessage();
    click("cmdEfetuar");
    QCOMPARE(ui_.opened, QStringList());
    QVERIFY2(ui_.messages.first().contains("\"" + missing + "\""),
             qPrintable(ui_.messages.first()));
    QVERIFY(!QFileInfo::exists(folders_.temp + "result1.txt"));
    QVERIFY(control<QPushButton>(*w_, "cmdEfetuar")->isEnabled());
}

// Two characters with no Windows-1252 byte are written as "?" each. The count is reported once,
// after both results are opened.
void TestVintropWindow::charactersOutsideWindows1252AreReported() {
    addFiles({file("l1.txt", QString("ana@x.com\n日本@x.com\n").toUtf8())});
    choose("optOeracoes1");
    ui_.expectOpenFile();
    ui_.expectOpenFile();
    ui_.expectMessage();
    click("cmdEfetuar");
    QCOMPARE(readBytes(folders_.temp + "result1.txt"), QByteArray("ana@x.com\r\n??@x.com\r\n"));
    QCOMPARE(ui_.messages, QStringList({"2 caractere(s) sem lugar na codificação dos arquivos de "
                                        "resultado (Windows-1252) foram gravados como \"?\"."}));
}

void TestVintropWindow::closingDuringARunStopsIt_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("result");
    QTest::newRow("extraction") << 0 << "result_import.txt";
    QTest::newRow("join") << 1 << "result1.txt";
}

// 200000 lines make the run long enough for the timer to fire inside it. A repaint interval of 0
// has the run process events, and the close request made then is held until the run stops.
// Afterwards the run is over, the window is hidden, finished was emitted exactly once, nothing was
// opened and no result file is left.
void TestVintropWindow::closingDuringARunStopsIt() {
    QFETCH(int, operation);
    QFETCH(QString, result);
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i) bytes += "u" + QByteArray::number(i) + "@site.com.br\n";
    addFiles({file("big.txt", bytes)});
    choose(QStringLiteral("optOeracoes%1").arg(operation));
    w_->show();
    w_->setRepaintInterval(0);
    QSignalSpy finished(w_.get(), &frmExtracao::finished);
    // Closing is asked for while the run lets the window process its events.
    QTimer::singleShot(0, w_.get(), [this] {
        QVERIFY(w_->isRunning());
        w_->close();
        QVERIFY(w_->isVisible());  // not before the run has let go of its files
    });
    click("cmdEfetuar");
    QVERIFY(!w_->isRunning());
    QVERIFY(!w_->isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(ui_.opened, QStringList());
    QVERIFY(!QFileInfo::exists(folders_.temp + result));
}

// When the result cannot be opened, the message names its full path.
void TestVintropWindow::resultThatCannotBeOpenedIsNamed() {
    addFiles({file("a.txt", "um@site.com.br")});
    choose("optOeracoes0");
    ui_.expectOpenFile(false);
    ui_.expectMessage();
    click("cmdEfetuar");
    QVERIFY(ui_.messages.first().contains(folders_.temp + "result_import.txt"));
}

// The black list is created in the program folder, starting with a comment line and holding six
// CRLF line ends, and it is opened with the program folder as its working folder.
void TestVintropWindow::blackListEditCreatesAndOpens() {
    const QString path = folders_.program + "Vintrop_BlackList.txt";
    ui_.expectOpenFile();
    click("cmdListaNegra");
    QCOMPARE(ui_.opened, QStringList({path}));
    QCOMPARE(ui_.openedIn, QStringList({folders_.program}));
    const QString text = vintrop::decodeWindows1252(readBytes(path));
    QVERIFY(text.startsWith(QStringLiteral("# Linhas começadas com # são comentários\r\n")));
    QCOMPARE(text.count(QStringLiteral("\r\n")), 6);
    // An existing list is opened as it is, never rewritten.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("@spam.com\r\n");
    f.close();
    ui_.expectOpenFile();
    click("cmdListaNegra");
    QCOMPARE(readBytes(path), QByteArray("@spam.com\r\n"));
}

// Folders are taken when the window is built, so the window is rebuilt with a program folder that
// does not exist.
void TestVintropWindow::blackListEditReportsUnwritableFolder() {
    folders_.program = data_->filePath("nao/existe/");
    w_ = std::make_unique<frmExtracao>(ui_, folders_);
    ui_.expectMessage();
    click("cmdListaNegra");
    QCOMPARE(ui_.messages,
             QStringList({"A lista negra deve ser gravada na mesma pasta do programa, mas não foi "
                          "possivel gravar."}));
    QCOMPARE(ui_.opened, QStringList());
}

// The black list file is read only at start and on Recarregar. Entries come back lower-cased and
// comment lines are dropped. Addresses on the list are left out of the result but still counted as
// Ok: 3 read, 3 Ok, 1 written.
void TestVintropWindow::blackListReload() {
    addFiles({file("a.txt", "ana@spam.com.br, promo@loja.com, bia@loja.com")});
    choose("optOeracoes0");
    QFile f(folders_.program + "Vintrop_BlackList.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# comentário\r\n@SPAM.com.br\r\n@@promo\r\n");
    f.close();
    QVERIFY(w_->Nao_na_Lista_Negra("ana@spam.com.br"));  // not loaded yet
    click("cmdListaNegraRecarregar");
    QCOMPARE(w_->listaNegra().entries(), QStringList({"@spam.com.br", "@@promo"}));
    ui_.expectOpenFile();
    click("cmdEfetuar");
    QCOMPARE(readBytes(folders_.temp + "result_import.txt"), QByteArray("bia@loja.com\r\n"));
    QCOMPARE(counters(), QStringList({"3", "3", "0"}));  // left out, still counted in Ok
    // Loaded again at start.
    frmExtracao second(ui_, folders_);
    QCOMPARE(second.listaNegra().entries().size(), 2);
}

// Help lines are separated by a bare CR.
void TestVintropWindow::helpMessage() {
    ui_.expectMessage();
    click("cmdAjuda");
    QCOMPARE(ui_.messages,
             QStringList({"       Ajuda do Vintrop:\r"
                          "O programa efetua operações com arquivos textos, do tipo html, "
                          "txt,csv etc.\r"
                          "Para a operação (1), os arquivos podem conter qualquer texto, somente "
                          "os emails vão ser extraidos.\r"
                          "Para as operações (2) e (3) os arquivos devem conter apenas emails, um "
                          "por linha.\r"}));
}

void TestVintropWindow::browseButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::newRow("Procurar") << "cmdProcurar"
                              << "txtArq1";
    QTest::newRow("Procurar 2") << "cmdProcurar2"
                                << "txtArq2";
}

// A cancelled dialog and a path to a file that does not exist both leave the field as it was; only
// an existing file replaces its text.
void TestVintropWindow::browseButtons() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    auto* edit = control<QLineEdit>(*w_, field);
    edit->setText(QStringLiteral("antes"));
    ui_.expectChooseFile(QString());  // cancelled
    control<QPushButton>(*w_, button)->click();
    ui_.expectChooseFile(data_->filePath("nao_existe.txt"));
    control<QPushButton>(*w_, button)->click();
    QCOMPARE(edit->text(), QStringLiteral("antes"));
    const QString existing = file("x.txt", "x");
    ui_.expectChooseFile(existing);
    control<QPushButton>(*w_, button)->click();
    QCOMPARE(edit->text(), existing);
}

// As a screen reader and a low-vision user meet the window, in each of its operations.
void TestVintropWindow::readableAndNamed_data() {
    QTest::addColumn<QString>("operation");
    for (const char* o : {"optOeracoes0", "optOeracoes1", "optOeracoes2"})
        QTest::newRow(o) << QString::fromLatin1(o);
}

// Runs once per operation; the focus style and accessible names are installed before the window is
// shown, and any problem found is listed in the failure text.
void TestVintropWindow::readableAndNamed() {
    QFETCH(QString, operation);
    theme::useFocusStyle();
    theme::installAccessibleNames();
    control<QRadioButton>(*w_, operation)->click();
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    QCOMPARE(a11y::problems(w_.get()).join(QLatin1Char('\n')), QString());
}

QTEST_MAIN(TestVintropWindow)
#include "tst_vintrop_window.moc"
