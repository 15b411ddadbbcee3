// The real program from its command line, with its own temporary and program folders and no
// display.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Outcome of one run. The code stays -1 when the process did not exit normally, so it never
// matches the 0, 1 or 2 the tests expect.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// A file that cannot be opened reads as "<missing>", so a comparison with expected contents fails
// visibly instead of matching empty bytes.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

}  // namespace

class TestVintropCli : public QObject {
    Q_OBJECT
  private slots:
    void init();

    void extrairWritesTheTemporaryResult();
    void extrairGoesOnPastUnreadableFile();
    void extrairOptions();
    void extrairToStandardOutput();
    void standardInputIsRead_data();
    void standardInputIsRead();
    void somarWithNamedOutputs();
    void exclusivosStopsAtUnreadableFile();
    void exclusivosCounters();
    void usageErrors_data();
    void usageErrors();

  private:
    Run run(const QStringList& args, const QByteArray& input = {});
    QString file(const QString& name, const QByteArray& bytes);
    // Recreated by init() before each test, so no test sees files left by another; replacing each
    // pointer deletes the previous folder.
    std::unique_ptr<QTemporaryDir> data_, program_, temp_;
};

void TestVintropCli::init() {
    data_ = std::make_unique<QTemporaryDir>();
    program_ = std::make_unique<QTemporaryDir>();
    temp_ = std::make_unique<QTemporaryDir>();
}

// Inputs go in the data folder, apart from the program's temporary folder, which some tests check
// is still empty.
QString TestVintropCli::file(const QString& name, const QByteArray& bytes) {
    const QString path = data_->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write");
    return path;
}

Run TestVintropCli::run(const QStringList& args, const QByteArray& input) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Default results such as result_import.txt land in this folder, and the tests read them back
    // through temp_.
    env.insert("TMPDIR", temp_->path());
    // The program folder is where extrairWritesTheTemporaryResult puts Vintrop_BlackList.txt and
    // expects it to be applied.
    env.insert("VINTROP_PROGRAM_DIR", program_->path());
    // The command line needs no display at all.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VINTROP_PROGRAM), args);
    if (!p.waitForStarted(60000)) qFatal("vintrop did not start");
    // Closing the write channel after the input gives the program the end of its standard input;
    // with no input it sees the end at once instead of waiting.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) qFatal("vintrop did not finish");
    Run r;
    // A crash or kill is reported as -1 rather than as whatever exit code Qt holds.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

void TestVintropCli::extrairWritesTheTemporaryResult() {
    // The black list in the program folder has one domain entry with a CR LF line end.
    QFile bl(program_->filePath("Vintrop_BlackList.txt"));
    QVERIFY(bl.open(QIODevice::WriteOnly));
    bl.write("@spam.com\r\n");
    bl.close();
    const QString a = file("a.txt", "Ana <ANA@site.com.br>, lixo@spam.com\n");
    const QString b = file("b.txt", "ana@site.com.br bia@site.com.br");
    const Run r = run({"extrair", a, b});
    QCOMPARE(r.code, 0);
    const QString result = temp_->filePath("result_import.txt");
    QCOMPARE(r.out, "Lidos: 4\nOk: 4\nDesprezados: 0\nResultado: " + result + "\n");
    QCOMPARE(readBytes(result),
             QByteArray("ana@site.com.br\r\nana@site.com.br\r\nbia@site.com.br\r\n"));
    QCOMPARE(r.err, QString());
}

// A missing file in the middle does not stop extrair: the exit code is 1 and the error quotes the
// path, yet the files on both sides are still read and written.
void TestVintropCli::extrairGoesOnPastUnreadableFile() {
    const QString missing = data_->filePath("sumiu.txt");
    const Run r = run(
        {"extrair", file("a.txt", "um@site.com.br"), missing, file("c.txt", "dois@site.com.br")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("\"" + missing + "\""), qPrintable(r.err));
    QVERIFY(r.out.startsWith("Lidos: 2\nOk: 2\n"));
    QCOMPARE(readBytes(temp_->filePath("result_import.txt")),
             QByteArray("um@site.com.br\r\ndois@site.com.br\r\n"));
}

// Links mode writes each link followed by the separator instead of a line end. The gif is refused,
// the spam.com link falls to the "@@spam" word entry, and the address is not taken.
void TestVintropCli::extrairOptions() {
    const QString html = file("p.html",
                              "<a href=\"http://x.com/a\"> <img src=\"f.gif\"> "
                              "<a href=\"http://spam.com/b\"> x@y.com.br");
    const QString bl = file("bl.txt", "@@spam\n");
    const QString out = data_->filePath("links.txt");
    Run r = run(
        {"extrair", "--links", "--separador", " | ", "--lista-negra", bl, "--saida", out, html});
    QCOMPARE(r.code, 0);
    QCOMPARE(readBytes(out), QByteArray("http://x.com/a | "));
    QCOMPARE(r.out, "Lidos: 0\nOk: 2\nDesprezados: 0\nResultado: " + out + "\n");
    r = run({"extrair", "--classificar", "dominio", "--saida", out,
             file("d.txt", "c@b.com a@c.com b@a.com")});
    QCOMPARE(r.code, 0);
    QCOMPARE(readBytes(out), QByteArray("b@a.com\r\nc@b.com\r\na@c.com\r\n"));
    // With --saida named, nothing is written to the temporary folder.
    QVERIFY(!QFileInfo::exists(temp_->filePath("result_import.txt")));
}

void TestVintropCli::extrairToStandardOutput() {
    // "-" sends the results to standard output, and the counts move to standard error without a
    // Resultado line.
    const Run r = run({"extrair", "--saida", "-", file("a.txt", "um@site.com.br")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, QStringLiteral("um@site.com.br\r\n"));
    QCOMPARE(r.err, QStringLiteral("Lidos: 1\nOk: 1\nDesprezados: 0\n"));
}

void TestVintropCli::standardInputIsRead_data() {
    QTest::addColumn<QByteArray>("input");
    // One text for all three rows, so each must give the same output.
    const QString text = QStringLiteral("Olá, JOÃO@x.com.br; \"ação\",ana@loja.com\r\n");
    QByteArray utf16("\xFF\xFE");
    // UTF-16LE built by hand: the FF FE mark, then each QChar as its low byte then its high byte;
    // every character here fits in one unit.
    for (QChar c : text) utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("Windows-1252") << QByteArray(
        "Ol\xE1, JO\xC3O@x.com.br; \"a\xE7\xE3o\",ana@loja.com\r\n");
    QTest::newRow("UTF-16") << utf16;
}

void TestVintropCli::standardInputIsRead() {
    // A pipe is read as it comes, in any of the encodings a file may have.
    QFETCH(QByteArray, input);
    // /dev/stdin makes the pipe read like a named file.
    const Run r = run({"extrair", "--saida", "-", "/dev/stdin"}, input);
    QCOMPARE(r.code, 0);
    // "JOÃO@..." is no address of its own: nothing of it is taken.
    QCOMPARE(r.out, QStringLiteral("ana@loja.com\r\n"));
    // somar keeps whole fields rather than addresses, so the first field starts the output; only
    // its first two letters are checked, which read the same in every row.
    const Run s = run(
        {"somar", "--saida", "-", "--repetidos", data_->filePath("rep.txt"), "/dev/stdin"}, input);
    QCOMPARE(s.code, 0);
    QVERIFY2(s.out.startsWith(QStringLiteral("Ol")), qPrintable(s.out));
    QVERIFY2(s.out.contains(QStringLiteral("ana@loja.com\r\n")), qPrintable(s.out));
}

void TestVintropCli::somarWithNamedOutputs() {
    const QString r1 = data_->filePath("soma.txt");
    const QString r2 = data_->filePath("rep.txt");
    const Run r = run({"somar", "--classificar", "nome", "--saida", r1, "--repetidos", r2,
                       file("l1.txt", "b@x.com\na@x.com\n"), file("l2.txt", "a@x.com\n")});
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out,
             "Lidos: 3\nOk: 2\nDesprezados: 1\nResultado: " + r1 + "\nResultado: " + r2 + "\n");
    QCOMPARE(readBytes(r1), QByteArray("a@x.com\r\nb@x.com\r\n"));
    QCOMPARE(readBytes(r2), QByteArray("Repetidos:1\r\na@x.com\r\n"));
}

// Unlike extrair, exclusivos stops at the missing file: exit 1, nothing on standard output and
// neither result file created.
void TestVintropCli::exclusivosStopsAtUnreadableFile() {
    const QString missing = data_->filePath("sumiu.txt");
    const Run r = run({"exclusivos", file("l1.txt", "a@x.com\n"), missing});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains("\"" + missing + "\""), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QVERIFY(!QFileInfo::exists(temp_->filePath("result1.txt")));
    QVERIFY(!QFileInfo::exists(temp_->filePath("result2.txt")));
}

// Lines of the first file that the second lacks (a and c) go to result1.txt with a total; b,
// present in both, goes to the discarded file.
void TestVintropCli::exclusivosCounters() {
    const QString d = data_->filePath("desp.txt");
    const Run r = run(
        {"exclusivos", "--desprezados", d, file("l1.txt", "a\nb\nc\n"), file("l2.txt", "b\nx\n")});
    QCOMPARE(r.code, 0);
    // Only the counter lines are compared.
    QVERIFY(r.out.startsWith("Lidos: 5\nOk: 2\nDesprezados: 3\n"));
    QCOMPARE(readBytes(temp_->filePath("result1.txt")),
             QByteArray("Exclusivos do primeiro arquivo:\r\na\r\nc\r\ntotal:2\r\n"));
    QCOMPARE(readBytes(d), QByteArray("Foram desprezados:1\r\nb\r\n"));
}

// Every row is a usage error; "says" is a piece the message must contain, mostly the command or
// option named in the row.
void TestVintropCli::usageErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    QTest::newRow("no files") << QStringList{"extrair"} << "nenhum arquivo";
    QTest::newRow("exclusivos with one file")
        << QStringList{"exclusivos", "a.txt"} << "pelo menos 2 arquivos";
    QTest::newRow("bad order") << QStringList{"somar", "--classificar", "data", "a.txt"}
                               << "--classificar";
    QTest::newRow("option of another command")
        << QStringList{"somar", "--links", "a.txt"} << "--links";
    QTest::newRow("missing value") << QStringList{"extrair", "a.txt", "--saida"} << "--saida";
    QTest::newRow("unknown command") << QStringList{"juntar", "a.txt"} << "juntar";
    QTest::newRow("black list that does not exist")
        << QStringList{"extrair", "--lista-negra", "/nao/existe.txt", "a.txt"} << "não existe";
}

void TestVintropCli::usageErrors() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const Run r = run(args);
    // Exit code 2 marks usage errors, apart from 1 for unreadable files.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    // Usage errors are caught before anything is written, so the temporary folder stays empty.
    // a.txt is never created, yet each row is reported as a usage error rather than as an
    // unreadable file.
    QCOMPARE(QDir(temp_->path()).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestVintropCli)
#include "tst_vintrop_cli.moc"
