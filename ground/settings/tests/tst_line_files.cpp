/*
 * Checks the readers and writers of the data folder's one-line files against real files in a
 * temporary folder. init runs before each test function and each data row, giving it a fresh
 * QTemporaryDir, so no file from one case reaches the next. putBytes lays down exact bytes, so the
 * readers meet chosen encodings and line ends. bytesOf reads back exactly what a writer produced.
 * Each _data function fills rows that its twin fetches with QFETCH; unistd.h supplies geteuid for
 * the permission case.
 */
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ground/settings/settings.h"

using namespace settings;

// "Db.txt" and "Nome_usu.txt" in a data folder.
class TestLineFiles : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void defaultPath();
    void readDb_data();
    void readDb();
    void missingFile();
    void folderInTheWay();
    void unreadableFile();
    void writeForms_data();
    void writeForms();
    void writeReplacesLongerFile();
    void writeRefusesLineBreak();
    void writeIntoMissingFolderFails();
    void userNameRoundTrip();
    void longLinesAreBounded_data();
    void longLinesAreBounded();

  private:
    // Ends with a slash; defaultPath shows the code accepts a folder with or without one.
    QString folder() const { return dir_->path() + u'/'; }
    void putBytes(const QString& name, const QByteArray& bytes);
    QByteArray bytesOf(const QString& name) const;

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestLineFiles::init() {
    // Assigning a new folder destroys the previous QTemporaryDir, which removes its files by
    // default.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestLineFiles::putBytes(const QString& name, const QByteArray& bytes) {
    QFile f(dir_->filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Comparing the byte count stops a test from running on a partly written file.
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray TestLineFiles::bytesOf(const QString& name) const {
    QFile f(dir_->filePath(name));
    // A file that cannot be opened gives empty bytes, so a missing file and an empty file compare
    // alike here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void TestLineFiles::defaultPath() {
    QCOMPARE(defaultDatabasePath(QStringLiteral("/x/Zarn/Telmora/")),
             QStringLiteral("/x/Zarn/Telmora/Telmora.dbk"));
    QCOMPARE(defaultDatabasePath(QStringLiteral("/x/Zarn/Telmora")),
             QStringLiteral("/x/Zarn/Telmora/Telmora.dbk"));
}

void TestLineFiles::readDb_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    // The status column holds the enum as an int and readDb compares it the same way.
    const int ok = int(LineStatus::Ok), empty = int(LineStatus::Empty);
    QTest::newRow("CR LF, two lines")
        << QByteArray("/home/ana/Telmora.dbk\r\nsegunda\r\n") << ok << "/home/ana/Telmora.dbk";
    QTest::newRow("LF") << QByteArray("/a/b.dbk\nc") << ok << "/a/b.dbk";
    QTest::newRow("CR alone") << QByteArray("/a/b.dbk\rc") << ok << "/a/b.dbk";
    QTest::newRow("no line end") << QByteArray("/a/b.dbk") << ok << "/a/b.dbk";
    QTest::newRow("spaces kept") << QByteArray("/a/com espaço .dbk \r\n") << ok
                                 << "/a/com espaço .dbk ";
    QTest::newRow("zero bytes") << QByteArray() << empty << "";
    // Only the first line counts: a path on the second line still gives Empty.
    QTest::newRow("empty first line") << QByteArray("\r\n/a/b.dbk\r\n") << empty << "";
    // Spaces alone count as Empty, yet the row above shows that spaces around real text are kept.
    QTest::newRow("blank first line") << QByteArray("   \r\n") << empty << "";
    // These bytes are not valid UTF-8, so the reader falls back to Windows-1252, where 0x80 is the
    // euro sign.
    QTest::newRow("Windows-1252") << QByteArray("/home/jo\xE3o/\x80.dbk\r\n") << ok
                                  << QStringLiteral("/home/joão/€.dbk");
    QTest::newRow("UTF-8") << QByteArray("/home/jo\xC3\xA3o/\xD0\x94.dbk\r\n") << ok
                           << QStringLiteral("/home/joão/Д.dbk");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF/home/jo\xC3\xA3o.dbk\r\n") << ok
                                    << QStringLiteral("/home/joão.dbk");
}

void TestLineFiles::readDb() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QString, line);
    putBytes(QStringLiteral("Db.txt"), bytes);
    const LineResult r = readDbTxt(folder());
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.line, line);
    // ok() must agree with the status in every row.
    QCOMPARE(r.ok(), status == int(LineStatus::Ok));
}

void TestLineFiles::missingFile() {
    const LineResult r = readDbTxt(folder());
    QCOMPARE(r.status, LineStatus::Missing);
    QVERIFY(r.line.isEmpty());
    QCOMPARE(readNomeUsu(folder()).status, LineStatus::Missing);
}

void TestLineFiles::folderInTheWay() {
    // A folder named Db.txt makes the read Unreadable rather than Missing, and makes the write
    // fail with a reason.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Db.txt")));
    const LineResult r = readDbTxt(folder());
    QCOMPARE(r.status, LineStatus::Unreadable);
    QVERIFY(!r.error.isEmpty());
    QString error;
    QVERIFY(!writeDbTxt(folder(), QStringLiteral("/a.dbk"), &error));
    QVERIFY(!error.isEmpty());
}

void TestLineFiles::unreadableFile() {
    const QString path = dir_->filePath(QStringLiteral("Nome_usu.txt"));
    if (geteuid() == 0) {
        // Root opens any file; this one opens and then fails on the first read.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    } else {
        putBytes(QStringLiteral("Nome_usu.txt"), "Ana\r\n");
        // With no permission bits an ordinary user cannot open the file, although it exists.
        QVERIFY(QFile::setPermissions(path, {}));
    }
    const LineResult r = readNomeUsu(folder());
    QCOMPARE(r.status, LineStatus::Unreadable);
    QVERIFY(!r.error.isEmpty());
}

void TestLineFiles::writeForms_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("bytes");
    // Plain ASCII must come out byte for byte, followed by CR LF.
    QTest::newRow("ASCII") << QStringLiteral("/home/ana/Telmora.dbk")
                           << QByteArray("/home/ana/Telmora.dbk\r\n");
    QTest::newRow("Windows-1252") << QStringLiteral("/home/joão/€ ç.dbk")
                                  << QByteArray("/home/jo\xE3o/\x80 \xE7.dbk\r\n");
    // Cyrillic has no place in Windows-1252: the whole line goes as UTF-8 rather than as "?".
    QTest::newRow("beyond Windows-1252")
        << QStringLiteral("/home/joão/Дмитрий.dbk")
        << QByteArray(
               "/home/jo\xC3\xA3o/\xD0\x94\xD0\xBC\xD0\xB8\xD1\x82\xD1\x80\xD0\xB8\xD0\xB9"
               ".dbk\r\n");
    // An emoji lies outside Windows-1252 and outside 16 bits, so it must come out as one four-byte
    // UTF-8 sequence.
    QTest::newRow("emoji") << QStringLiteral("/tmp/\U0001F600.dbk")
                           << QByteArray("/tmp/\xF0\x9F\x98\x80.dbk\r\n");
}

void TestLineFiles::writeForms() {
    QFETCH(QString, line);
    QFETCH(QByteArray, bytes);
    QString error;
    // QVERIFY2 prints the writer's own error text if it fails.
    QVERIFY2(writeDbTxt(folder(), line, &error), qPrintable(error));
    QCOMPARE(bytesOf(QStringLiteral("Db.txt")), bytes);
    // Reading back proves that the chosen encoding is recognised again.
    const LineResult r = readDbTxt(folder());
    QCOMPARE(r.status, LineStatus::Ok);
    QCOMPARE(r.line, line);
}

void TestLineFiles::writeReplacesLongerFile() {
    // The old content is longer and has a second line; all of it must go, not just the first
    // bytes.
    putBytes(QStringLiteral("Db.txt"), "/um/caminho/bem/mais/comprido.dbk\r\nlixo\r\n");
    QVERIFY(writeDbTxt(folder(), QStringLiteral("/b.dbk")));
    QCOMPARE(bytesOf(QStringLiteral("Db.txt")), QByteArray("/b.dbk\r\n"));
}

void TestLineFiles::writeRefusesLineBreak() {
    QVERIFY(writeNomeUsu(folder(), QStringLiteral("Ana")));
    QString error;
    // A line break would turn the file into two lines, so the write is refused.
    QVERIFY(!writeNomeUsu(folder(), QStringLiteral("Ana\nMaria"), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readNomeUsu(folder()).line, QStringLiteral("Ana"));  // the old file stays
}

void TestLineFiles::writeIntoMissingFolderFails() {
    const QString missing = dir_->filePath(QStringLiteral("nao/existe/"));
    QString error;
    QVERIFY(!writeDbTxt(missing, QStringLiteral("/a.dbk"), &error));
    QVERIFY(!error.isEmpty());
    // The writer never creates folders.
    QVERIFY(!QFile::exists(missing));
}

void TestLineFiles::userNameRoundTrip() {
    QVERIFY(writeNomeUsu(folder(), QStringLiteral("José da Silva")));
    QCOMPARE(bytesOf(QStringLiteral("Nome_usu.txt")), QByteArray("Jos\xE9 da Silva\r\n"));
    const LineResult r = readNomeUsu(folder());
    QVERIFY(r.ok());
    QCOMPARE(r.line, QStringLiteral("José da Silva"));
    // Writing the user name must not touch Db.txt.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("Db.txt"))));
}

// A user name is shown in the window title: only the start of its first line is read and kept,
// however large the file.
void TestLineFiles::longLinesAreBounded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // 17 MB with no line break: reading stops at kUserNameMaxChars characters instead of loading
    // the file.
    QTest::newRow("17 MB, no line break")
        << QByteArray(17 * 1024 * 1024, 'A') << QString(kUserNameMaxChars, QLatin1Char('A'));
    QTest::newRow("long first line, short second") << QByteArray(5000, 'b') + "\r\nJoão\r\n"
                                                   << QString(kUserNameMaxChars, QLatin1Char('b'));
    // Each é is two bytes. One "a" plus 199 é gives 200 characters, so the cut counts characters
    // and splits no sequence.
    QTest::newRow("UTF-8 accents across the cut")
        << "a" + QByteArray(2000, 'x').replace('x', "\xC3\xA9")
        << QStringLiteral("a") + QString(kUserNameMaxChars - 1, QChar(0xE9));
    // A lone 0xE9 is not valid UTF-8, so each byte is read as Windows-1252 é.
    QTest::newRow("Windows-1252 accents")
        << QByteArray(3000, '\xE9') << QString(kUserNameMaxChars, QChar(0xE9));
    QTest::newRow("short") << QByteArray("José\r\n") << QStringLiteral("José");
}

void TestLineFiles::longLinesAreBounded() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    putBytes(QStringLiteral("Nome_usu.txt"), bytes);
    const LineResult r = readNomeUsu(folder());
    QVERIFY(r.ok());
    QCOMPARE(r.line, expected);
    // Called directly, readFirstLine falls back to its default cap, kLineMaxChars.
    QVERIFY(readFirstLine(dir_->filePath(QStringLiteral("Nome_usu.txt"))).line.size() <=
            kLineMaxChars);
}

// The tests need only QtCore, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestLineFiles)
#include "tst_line_files.moc"
