// The real program from the command line: usage, export and import, and an import killed in the
// middle, which leaves whole chunks only.
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "permuto/tests/registry_location.h"

namespace {
// Feedback that keeps only its last message, so newDatabase can show why creation failed.
class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { last = text; }
    QString last;
};

struct Run {
    int code = -1;
    QString out, err;
};

// Runs the built program given by PERMUTO_PROGRAM, optionally in folder so relative paths resolve
// there, waits up to 120 s and decodes both streams as UTF-8.
Run permuto(const QStringList& args, const QString& folder = QString()) {
    QProcess p;
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.start(QStringLiteral(PERMUTO_PROGRAM), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Opens the registry, a file or a server address alike, and reads the single value of a count(*)
// on the table.
qint64 count(const QString& dbPath, const QString& table) {
    auto db = db::Database::open(dbPath);
    return db->openRecordset(QStringLiteral("select count(*) from ") + table)
        ->value(0)
        .toLongLong();
}
}  // namespace

class TstPermutoCli : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    // Goes through registry() so the name becomes a server database when running on PostgreSQL. A
    // failed creation aborts the whole run with the creation message, since every test needs its
    // database.
    QString newDatabase(const QString& name) {
        Quiet q;
        const QString path = permuto_test::registry(dir_.path(), name);
        if (!db::Cria_Banco(path, {}, q)) qFatal("%s", qPrintable(q.last));
        return path;
    }

  private slots:
    // Must come before any photoFolder call. The environment change also reaches the programs
    // started later, which inherit it, so a server registry's photos land inside the temporary
    // folder.
    void initTestCase() { permuto_test::keepUserDataIn(dir_.filePath(QStringLiteral("dados"))); }

    void usage_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no files") << QStringList{QStringLiteral("exportar")};
        QTest::newRow("unknown format")
            << QStringList{QStringLiteral("exportar"), QStringLiteral("a.dbk"),
                           QStringLiteral("b.csv"), QStringLiteral("--formato=xml")};
        QTest::newRow("unknown choice")
            << QStringList{QStringLiteral("importar"), QStringLiteral("a.dbk"),
                           QStringLiteral("b.csv"), QStringLiteral("--duplicados=talvez")};
    }
    void usage() {
        QFETCH(QStringList, args);
        // The database name comes from the argument sizes so each row gets its own:
        // "--formato=xml" gives u17.dbk (4 + 13) and "--duplicados=talvez" gives u23.dbk (4 + 19).
        // The one-argument row never reaches args[3].
        if (args.size() > 1)
            args[1] = newDatabase(QStringLiteral("u%1.dbk").arg(args.size() + args[3].size()));
        // A readable input file exists, so only the bad option or the missing argument can cause
        // the failure.
        if (args.size() > 2) {
            args[2] = dir_.filePath(args[2]);
            QFile f(args[2]);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("nome\nANA\n");
        }
        const Run r = permuto(args);
        // Every usage error gives exit code 2 and a message starting with "Uso:" on stderr.
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("Uso:")));
    }

    void missingDatabase() {
        const Run r = permuto({QStringLiteral("exportar"),
                               permuto_test::registry(dir_.path(), QStringLiteral("nada.dbk")),
                               dir_.filePath(QStringLiteral("x.csv"))});
        QCOMPARE(r.code, 1);
        // A server says the database is not there.
        QVERIFY2(r.err.contains(permuto_test::onServer()
                                    ? QStringLiteral("o banco de dados não existe no servidor")
                                    : QStringLiteral("Banco de dados não encontrado.")),
                 qPrintable(r.err));
        // A missing source database must leave no output file behind.
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("x.csv"))));
    }

    void importThenExport() {
        const QString dbPath = newDatabase(QStringLiteral("a.dbk"));
        const QString in = dir_.filePath(QStringLiteral("in.vcf"));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nEMAIL:ana@ex.com\r\nCATEGORIES:ALUNOS\r\n"
            "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nEND:VCARD\r\n");
        f.close();
        Run r = permuto({QStringLiteral("importar"), dbPath, in, QStringLiteral("--previa")});
        QCOMPARE(r.code, 4);  // one of the two has no name
        QCOMPARE(r.out, QStringLiteral("vCard 3.0, 2 cartões\n1 nova(s), 0 já existente(s), 1 "
                                       "recusada(s).\nlinha 7: nome em branco\n"));
        QCOMPARE(count(dbPath, QStringLiteral("CLIENTES")), 0);
        // The real import gives the same code 4 as the preview, for one stored and one refused.
        r = permuto({QStringLiteral("importar"), dbPath, in});
        QCOMPARE(r.code, 4);
        QVERIFY(
            r.out.contains(QStringLiteral("1 incluído(s), 0 atualizado(s), 0 já existente(s) "
                                          "não importado(s), 1 recusado(s).")));
        const QString out = dir_.filePath(QStringLiteral("out.csv"));
        r = permuto({QStringLiteral("exportar"), dbPath, out, QStringLiteral("--grupo=ALUNOS")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("1 pessoa(s) exportada(s) para %1 (CSV).\n").arg(out));
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        // The export ends lines with "\r\n". Splitting on '\n' leaves '\r' at the end of each line
        // plus an empty last item, hence 3 parts for two lines.
        const QList<QByteArray> lines = o.readAll().split('\n');
        QCOMPARE(lines.size(), 3);  // header, Ana, and the end of the last line
        QVERIFY(lines[1].startsWith("1,Ana,"));
        // The groups column is last, so Ana's row must end with her one category.
        QVERIFY(lines[1].endsWith(",ALUNOS\r"));
    }

    // Photos from the command line: imported into the images folder, exported with --fotos,
    // left out with --sem-fotos.
    void photos() {
        const QString dbPath = newDatabase(QStringLiteral("f.dbk"));
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        // The JPEG bytes go into the card as base64, and the file later stored is compared byte
        // for byte with them.
        img.save(&buf, "JPEG");
        const QString in = dir_.filePath(QStringLiteral("f.vcf"));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                jpeg.toBase64() + "\r\nEND:VCARD\r\n");
        f.close();
        Run r = permuto({QStringLiteral("importar"), dbPath, in});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("1 foto(s) gravada(s).")), qPrintable(r.out));
        // photoFolder gives the folder beside the file for file registries and the data-folder
        // path for a server database; the first photo of person 1 is 00001P01.jpg.
        QFile stored(
            permuto_test::photoFolder(dbPath, dir_.filePath(QStringLiteral("imagens/f/"))) +
            QStringLiteral("00001P01.jpg"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), jpeg);

        const QString out = dir_.filePath(QStringLiteral("f-out.vcf"));
        r = permuto({QStringLiteral("exportar"), dbPath, out, QStringLiteral("--fotos")});
        QCOMPARE(r.code, 0);
        QFile o(out);
        QVERIFY(o.open(QIODevice::ReadOnly));
        QByteArray text = o.readAll();
        // Unfolds the vCard: a folded line continues after "\r\n" and one space, so removing those
        // rejoins the long PHOTO line before searching it.
        text.replace("\r\n ", "");
        QVERIFY(text.contains("PHOTO;ENCODING=b;TYPE=JPEG:" + jpeg.toBase64() + "\r\n"));

        const QString other = newDatabase(QStringLiteral("g.dbk"));
        // Importing the exported card with --sem-fotos must store the person but write no photo.
        r = permuto({QStringLiteral("importar"), other, out, QStringLiteral("--sem-fotos")});
        QCOMPARE(r.code, 0);
        QCOMPARE(count(other, QStringLiteral("CLIENTES")), 1);
        QVERIFY(!QFile::exists(
            permuto_test::photoFolder(other, dir_.filePath(QStringLiteral("imagens/g/"))) +
            QStringLiteral("00001P01.jpg")));
    }

    // The exit code says what was stored; a file that is no contacts writes nothing. The
    // preview answers what the import would.
    void exitCodes_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("stored");
        // Expected exit code and people stored per file. 3: everyone stored but some piece left
        // out. 4: some refused. 5: nobody stored, an empty file included. 6: not a contacts file.
        QTest::newRow("everything stored") << QByteArray("nome,email\nANA,a@ex.com\n") << 0 << 1;
        QTest::newRow("a piece left out")
            << QByteArray("nome,estado\nANA,North Carolina\nBIA,SP\n") << 3 << 2;
        QTest::newRow("some refused")
            << QByteArray("nome,email\nANA,a@ex.com\n,b@ex.com\n") << 4 << 1;
        QTest::newRow("every one refused") << QByteArray("nome,email\n,b@ex.com\n") << 5 << 0;
        QTest::newRow("nobody in the file") << QByteArray("nome,email\n") << 5 << 0;
        // The explicit length 12 keeps the zero bytes; a plain char pointer would stop at the
        // first '\0'.
        QTest::newRow("binary") << QByteArray("nome\nANA\n\x00\x01\x02\x03", 12) << 6 << 0;
    }
    void exitCodes() {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(int, stored);
        // Spaces in the row tag become '_' so it can name the database and input file.
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QString dbPath = newDatabase(tag + QStringLiteral(".dbk"));
        const QString in = dir_.filePath(tag + QStringLiteral(".csv"));
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        // The preview must answer with the same code as the import while leaving the table empty.
        Run r = permuto({QStringLiteral("importar"), dbPath, in, QStringLiteral("--previa")});
        QCOMPARE(r.code, code);
        QCOMPARE(count(dbPath, QStringLiteral("CLIENTES")), 0);
        r = permuto({QStringLiteral("importar"), dbPath, in});
        QCOMPARE(r.code, code);
        QCOMPARE(count(dbPath, QStringLiteral("CLIENTES")), stored);
        if (code == 6)
            QVERIFY2(r.err.contains(QStringLiteral("não é um arquivo de contatos")),
                     qPrintable(r.err));
    }

    // A database named without its folder keeps its photos beside it, in the working folder:
    // imported there, exported from there.
    void photosOfADatabaseNamedWithoutFolder() {
        // The database is created by full path, but the commands below name it relatively with
        // dir_ as working folder, so its photos must go to imagens/rel there.
        if (permuto_test::onServer()) QSKIP("only for files: a server's database has no folder");
        newDatabase(QStringLiteral("rel.dbk"));
        QImage img(6, 4, QImage::Format_RGB32);
        img.fill(Qt::green);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
        QFile f(dir_.filePath(QStringLiteral("rel.vcf")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                jpeg.toBase64() + "\r\nEND:VCARD\r\n");
        f.close();
        Run r = permuto(
            {QStringLiteral("importar"), QStringLiteral("rel.dbk"), QStringLiteral("rel.vcf")},
            dir_.path());
        QCOMPARE(r.code, 0);
        QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("imagens/rel/00001P01.jpg"))));
        r = permuto({QStringLiteral("exportar"), QStringLiteral("rel.dbk"),
                     QStringLiteral("rel-out.vcf"), QStringLiteral("--fotos")},
                    dir_.path());
        QCOMPARE(r.code, 0);
        QFile o(dir_.filePath(QStringLiteral("rel-out.vcf")));
        QVERIFY(o.open(QIODevice::ReadOnly));
        QByteArray text = o.readAll();
        text.replace("\r\n ", "");
        QVERIFY(text.contains("PHOTO;ENCODING=b;TYPE=JPEG:" + jpeg.toBase64() + "\r\n"));
    }

    // Killed while importing: every chunk of 1000 people (with their memberships) is in or out.
    void killedImportLeavesWholeChunks() {
        const QString dbPath = newDatabase(QStringLiteral("kill.dbk"));
        const QString in = dir_.filePath(QStringLiteral("many.vcf"));
        {
            QFile f(in);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray all;
            // 60000 cards with distinct names and e-mails. The phone digits repeat every 10000 (i
            // % 10000, padded to 4), and each card has one CATEGORIES, so one membership per
            // person.
            for (int i = 0; i < 60000; ++i)
                all += QStringLiteral(
                           "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:PESSOA %1\r\nEMAIL:p%1@ex.com.br\r\n"
                           "TEL:(11) 3000-%2\r\nCATEGORIES:CLIENTES\r\nEND:VCARD\r\n")
                           .arg(i)
                           .arg(i % 10000, 4, 10, QLatin1Char('0'))
                           .toUtf8();
            f.write(all);
        }
        QProcess p;
        // --bloco=1000 sets the chunk size the kill test checks against.
        p.start(QStringLiteral(PERMUTO_PROGRAM),
                {QStringLiteral("importar"), dbPath, in, QStringLiteral("--bloco=1000")});
        QVERIFY(p.waitForStarted());
        QByteArray err;
        QElapsedTimer t;
        t.start();
        // Killed once a few chunks are in, before the end.
        while (t.elapsed() < 60000) {
            p.waitForReadyRead(50);
            err += p.readAllStandardError();
            const qsizetype at = err.lastIndexOf('\r');
            const qint64 done = at >= 0 ? err.mid(at + 1).split(' ').value(0).toLongLong() : 0;
            if (done >= 5000) break;
        }
        // The program must still be running, or the kill would not land mid-import.
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(10000));
        const qint64 people = count(dbPath, QStringLiteral("CLIENTES"));
        // Only whole chunks may remain: a multiple of 1000 people, one membership row for each,
        // and a database whose integrity check answers just "ok".
        QVERIFY2(people >= 5000 && people < 60000, qPrintable(QString::number(people)));
        QCOMPARE(people % 1000, 0);
        QCOMPARE(count(dbPath, QStringLiteral("CLIENTES_GRUPOS")), people);
        QCOMPARE(db::Database::open(dbPath)->integrityCheck(), QStringList{QStringLiteral("ok")});
        // Run again, skipping who is in: the rest comes in and nobody twice.
        const Run r = permuto({QStringLiteral("importar"), dbPath, in});
        QCOMPARE(r.code, 0);
        QVERIFY2(
            r.out.contains(QStringLiteral("%1 incluído(s), 0 atualizado(s), %2 já existente(s)")
                               .arg(60000 - people)
                               .arg(people)),
            qPrintable(r.out));
        QCOMPARE(count(dbPath, QStringLiteral("CLIENTES")), 60000);
    }
};

QTEST_GUILESS_MAIN(TstPermutoCli)
#include "tst_permuto_cli.moc"
