// The engine: encrypted files and their errors, the dialect, text comparison, types and sizes.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "db/chunked.h"
#include "db/collation.h"
#include "db/dialect.h"
#include "db/dialect_target.h"
#include "db/tests/fixture.h"
#include "db/tests/unprivileged.h"

// The lock of another connection is held for the whole test: it is reported after a short wait
// instead of the program's 3 s, with the same result.
struct ShortBusyWait {
    // Uses Database's static setter, so every connection meeting a lock during the test gives up
    // after 50 ms. The destructor puts back 3000 ms, the program's value, for the cases that
    // follow.
    ShortBusyWait() { db::Database::setBusyTimeout(50); }
    ~ShortBusyWait() { db::Database::setBusyTimeout(3000); }
    ShortBusyWait(const ShortBusyWait&) = delete;
    ShortBusyWait& operator=(const ShortBusyWait&) = delete;
};

// Each private slot is one case, and a slot named X_data feeds rows to X through QFETCH. Cases
// that start with FIXTURE_FILE_ONLY are skipped when the suites run against a server.
class TstEngine : public QObject {
    Q_OBJECT

    static QString shell(const QString& file, const QString& input) {
        // Input goes to the shell's stdin, and closing the channel makes it stop after the last
        // line. Stdout and stderr are joined so error lines come back in order after the rows. The
        // wait gives up after 20 s.
        QProcess p;
        p.start(QStringLiteral("sqlcipher"), {file});
        p.waitForStarted();
        p.write(input.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }

  private slots:
    void fileIsEncryptedAndNeedsTheKey() {
        FIXTURE_FILE_ONLY(
            "a server database is guarded by the server's own logins, not a file key");
        QTemporaryDir dir;
        fixture::make(dir)->close();
        const QString file = dir.filePath(QStringLiteral("f.dbk"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The table name appears in the schema of any unencrypted SQLite file, so its absence from
        // the raw bytes shows the pages are ciphered.
        QVERIFY(!f.readAll().contains("PESSOAS"));  // nothing readable in the clear
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            QSKIP("no sqlcipher shell");
        // With the right key the shell reads the schema and lists both tables the fixture made.
        const QString with =
            shell(file, QStringLiteral("PRAGMA key='rTqx482uzw';\n"
                                       "select name from sqlite_master where type='table';\n"));
        QCOMPARE(with.trimmed(), QStringLiteral("PESSOAS\nVINCULOS"));
        // Other SQLite tools read every row; comparing the text by rules they do not know is
        // refused by name rather than done by other rules.
        const QString count =
            shell(file, QStringLiteral("PRAGMA key='rTqx482uzw';\n"
                                       "select count(numero) from PESSOAS;\n"
                                       "select numero, nome from PESSOAS where numero = 2;\n"
                                       "select count(*) from PESSOAS where nome >= 'A';\n"));
        QCOMPARE(count.trimmed(), QStringLiteral("8\n2|álvaro\nError: near line 4: no such "
                                                 "collation sequence: TELMORA_PT"));
        // Without the key the shell cannot read the first page and reports that the file is not a
        // database.
        const QString without = shell(file, QStringLiteral("select name from sqlite_master;\n"));
        QVERIFY2(without.contains(QLatin1String("not a database")), qPrintable(without));
    }

    void openErrors_data() {
        // kind says how x.dbk is prepared before the open; expected is a piece of the Portuguese
        // description the open must throw.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << "missing"
                                 << "Não foi possível encontrar";
        QTest::newRow("text file") << "text"
                                   << "não é um banco de dados";
        QTest::newRow("wrong password") << "password"
                                        << "Senha incorreta";
        QTest::newRow("damaged header") << "damaged"
                                        << "não é um banco de dados";
        QTest::newRow("plain sqlite") << "plain"
                                      << "sem senha";
        QTest::newRow("folder") << "folder"
                                << "é uma pasta";
    }
    void openErrors() {
        FIXTURE_FILE_ONLY("the server's own errors are in tst_db_server");
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("x.dbk"));
        // The usual connect string; only the wrong-password case replaces it.
        QString connect = db::kConnect;
        if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of one letter make a file with no SQLite or cipher header.
            f.write(QByteArray(4096, 'a'));
        } else if (kind == QLatin1String("password")) {
            fixture::make(dir, QStringLiteral("x.dbk"))->close();
            connect = QStringLiteral(";pwd=outra");
        } else if (kind == QLatin1String("damaged")) {
            fixture::make(dir, QStringLiteral("x.dbk"))->close();
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Only the first 64 bytes are zeroed; the file keeps its size but can no longer be
            // read with the key.
            f.write(QByteArray(64, '\0'));  // the salt and first page are gone
        } else if (kind == QLatin1String("plain")) {
            if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
                QSKIP("no sqlcipher shell");
            // The shell writes this file without a key, so it is unencrypted; opening it with our
            // password must be refused as a file without one.
            shell(path, QStringLiteral("create table t(a); insert into t values(1);\n"));
        } else if (kind == QLatin1String("folder")) {
            // The path is the temporary folder itself, not a file in it.
            path = dir.path();
        }
        try {
            // Every kind must throw db::Error; an open that returns fails the case.
            db::Database::open(path, connect);
            QFAIL("opened");
        } catch (const db::Error& e) {
            QVERIFY2(e.description().contains(expected), qPrintable(e.description()));
        }
    }

    void lockedFileIsAnError() {
        FIXTURE_FILE_ONLY("a file lock; a server locks rows");
        const ShortBusyWait wait;
        QTemporaryDir dir;
        auto holder = fixture::make(dir);
        // BEGIN EXCLUSIVE plus a write holds the file's exclusive lock until COMMIT. Any other
        // connection that reads or writes then waits out the 50 ms and fails.
        holder->execute(QStringLiteral("BEGIN EXCLUSIVE"));
        holder->execute(QStringLiteral("update PESSOAS set usuario=9 where numero=1"));
        try {
            // Either this open or the update after it may be the call that meets the lock; both
            // are inside the try.
            auto other = db::Database::open(dir.filePath(QStringLiteral("f.dbk")));
            other->execute(QStringLiteral("update PESSOAS set usuario=1"));
            QFAIL("wrote through a lock");
        } catch (const db::Error& e) {
            QVERIFY2(e.description().contains(QLatin1String("bloqueado")),
                     qPrintable(e.description()));
        }
        // Releases the lock so the holder's database can close normally at the end.
        holder->execute(QStringLiteral("COMMIT"));
    }

    // Only a statement the engine refuses may read as "nothing found": a lock, a read error or
    // damage is a different kind of error, for the caller to show.
    void errorKindsTellARefusedCriterionFromTheFile_data() {
        QTest::addColumn<QString>("criterion");
        // Each criterion is refused as the engine reads it: broken syntax, a column PESSOAS lacks,
        // a date with month 13, and a function the dialect does not know.
        QTest::newRow("syntax") << "nome = = 'x'";
        QTest::newRow("unknown column") << "apelido = 'x'";
        QTest::newRow("bad date") << "dtnascimento = #13/45/2000#";
        QTest::newRow("unknown function") << "Nada(nome) = 1";
    }
    void errorKindsTellARefusedCriterionFromTheFile() {
        QFETCH(QString, criterion);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // A bare table name opens the whole table; findFirst then takes a criterion written like a
        // where clause.
        auto rs = d->openRecordset(QStringLiteral("PESSOAS"));
        try {
            rs->findFirst(criterion);
            QFAIL("accepted");
        } catch (const db::Error& e) {
            // kind() and refused() must agree. The lock and damage cases below check that other
            // kinds give refused() false.
            QCOMPARE(e.kind(), db::ErrorKind::Refused);
            QVERIFY(e.refused());
        }
    }

    void lockDuringAFindIsNotARefusal() {
        FIXTURE_FILE_ONLY("a file lock; a server locks rows");
        const ShortBusyWait wait;
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // The recordset is opened before the lock is taken, so the open succeeds and only the find
        // meets the lock.
        auto rs = d->openRecordset(QStringLiteral("select * from PESSOAS order by nome"));
        auto holder = db::Database::open(dir.filePath(QStringLiteral("f.dbk")));
        // A second connection on the same file takes the exclusive lock and writes through it.
        holder->execute(QStringLiteral("BEGIN EXCLUSIVE"));
        holder->execute(QStringLiteral("update PESSOAS set usuario=9 where numero=1"));
        try {
            // The criterion itself is valid and would match rows, so the lock is the only reason
            // it can fail.
            rs->findFirst(QStringLiteral("obs like '*abc*'"));
            QFAIL("read through an exclusive lock");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::Locked);
            QVERIFY(!e.refused());
            QVERIFY2(e.description().contains(QLatin1String("bloqueado")),
                     qPrintable(e.description()));
        }
        holder->execute(QStringLiteral("COMMIT"));
    }

    void damageIsNotARefusal() {
        FIXTURE_FILE_ONLY("damage to a file's pages");
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // 300 more rows, each with a 40-character obs, spread the table over many pages. The
        // damaged part then holds rows the search must read.
        for (int i = 0; i < 300; ++i)
            d->execute(
                QStringLiteral("insert into PESSOAS (numero,nome,obs) values (%1,'P%1','%2')")
                    .arg(100 + i)
                    .arg(QString(40, QLatin1Char('x'))));
        d->close();
        const QString path = dir.filePath(QStringLiteral("f.dbk"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        f.seek(1024);  // every page but the first, which holds the list of tables
        // One repeated byte overwrites everything after the first 1024 bytes. The schema stays
        // readable, so the failure comes from reading rows.
        f.write(QByteArray(size - 1024, '\x5a'));
        f.close();
        try {
            // The open, the recordset or the find may throw; whichever does must give Damaged, not
            // Refused.
            auto again = db::Database::open(path);
            auto rs = again->openRecordset(QStringLiteral("PESSOAS"));
            rs->findFirst(QStringLiteral("obs like '*q*'"));
            QFAIL("read a damaged file");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::Damaged);
            QVERIFY(!e.refused());
        }
    }

    // A file that is open but whose folder does not let the engine write its journal.
    void readOnlyFolderSaysSo() {
        FIXTURE_FILE_ONLY("the folder of a file");
        QTemporaryDir dir;
        fixture::make(dir)->close();
        const QString path = dir.filePath(QStringLiteral("f.dbk"));
        // The file stays writable; only the folder, where the engine must create its journal
        // beside the file, loses write access.
        unprivileged::makeFolderReadOnly(dir.path());
        // The lambda's result carries the row count read, the error kind as a number and the
        // description, so one comparison checks all three.
        const QString got = unprivileged::run([&] {
            auto d = db::Database::open(path);
            const QString read =
                fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")).join(' ');
            try {
                d->execute(QStringLiteral("update PESSOAS set usuario=1"));
                return QStringLiteral("!wrote");
            } catch (const db::Error& e) {
                return read + QLatin1Char('|') + QString::number(int(e.kind())) + QLatin1Char('|') +
                       e.description();
            }
        });
        // Write access is restored before the comparison, so a failing compare still leaves the
        // folder removable by QTemporaryDir.
        unprivileged::makeFolderWritable(dir.path());
        // Reading works (8 rows), the write fails as Io, and the message quotes the folder's path.
        QCOMPARE(got, QStringLiteral("8|%1|Não é possível gravar no banco de dados: a pasta '%2' "
                                     "não permite gravação.")
                          .arg(int(db::ErrorKind::Io))
                          .arg(dir.path()));
    }

    // The cipher's pragmas act while a statement is prepared; none of them may run.
    void cipherPragmasAreRefused_data() {
        // Each row is one statement that must be refused before it touches the file.
        QTest::addColumn<QString>("sql");
        // Plain spellings: rekey, rekey in lower case with a schema, key after comments, a hex
        // key, cipher settings, and a rekey followed by junk.
        QTest::newRow("rekey") << "PRAGMA rekey='outra'";
        QTest::newRow("lower case, schema") << "  pragma main.rekey = 'outra'";
        QTest::newRow("after a comment") << "/* x */ -- y\nPRAGMA key='outra'";
        QTest::newRow("hexrekey") << "PRAGMA hexrekey='00112233'";
        QTest::newRow("cipher setting") << "PRAGMA cipher_page_size = 4096";
        QTest::newRow("kdf") << "PRAGMA kdf_iter = 1";
        QTest::newRow("rekey then junk") << "PRAGMA rekey='outra' #1/1/2000#";
        // What gets past a look at the text: the engine refuses them as it reads the statement.
        QTest::newRow("explain") << "EXPLAIN PRAGMA rekey='outra'";
        QTest::newRow("explain query plan") << "explain query plan pragma rekey='outra'";
        QTest::newRow("after an empty statement") << ";PRAGMA rekey='outra'";
        QTest::newRow("after empty statements and blanks") << " ; ;\n PRAGMA key='outra'";
        QTest::newRow("comment inside") << "PRAGMA /* x */ rekey /* y */ = 'outra'";
        QTest::newRow("mixed case") << "pRaGmA ReKeY='outra'";
        QTest::newRow("quoted name") << "PRAGMA \"rekey\"='outra'";
        QTest::newRow("bracketed name") << "PRAGMA [rekey]='outra'";
        QTest::newRow("quoted schema") << "PRAGMA \"main\".\"rekey\"='outra'";
        QTest::newRow("cipher_ setting") << "PRAGMA cipher_use_hmac = OFF";
        QTest::newRow("cipher migrate") << "PRAGMA cipher_migrate";
        QTest::newRow("the cipher's export") << "SELECT sqlcipher_export('main')";
        QTest::newRow("with") << "WITH x AS (SELECT 1) SELECT * FROM x; PRAGMA rekey='outra'";
    }
    void cipherPragmasAreRefused() {
        FIXTURE_FILE_ONLY("the cipher of a file");
        QFETCH(QString, sql);
        QTemporaryDir dir;
        fixture::make(dir)->close();
        const QString path = dir.filePath(QStringLiteral("f.dbk"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Every byte of the file is kept so the end of the case can prove nothing was rewritten.
        const QByteArray before = f.readAll();
        f.close();
        {
            // The inner scope closes this connection before the file is read again.
            auto d = db::Database::open(path);
            try {
                d->execute(sql);
                QFAIL("the statement ran");
            } catch (const db::Error& e) {
                // In Portuguese, whatever refused it; never the engine's English.
                QVERIFY2(!e.description().contains(QLatin1String("not authorized")) &&
                             !e.description().isEmpty(),
                         qPrintable(e.description()));
            }
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Identical bytes after the attempt: no rekey or setting reached the file.
        QCOMPARE(f.readAll(), before);
        // A new open with the usual password still reads all 8 rows, so the key is unchanged.
        auto again = db::Database::open(path);
        QCOMPARE(fixture::rows(*again, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"8"});
    }

    void pragmasAreNeverTranslated() {
        for (const char* sql : {"PRAGMA table_info('left$(x) #1/1/2000#')", "pragma user_version",
                                " /* c */ PRAGMA integrity_check"}) {
            QCOMPARE(db::dialect::translate(QString::fromUtf8(sql)), QString::fromUtf8(sql));
        }
    }

    void createRefusesExistingFile() {
        QTemporaryDir dir;
        fixture::make(dir)->close();
        // The name make used already exists, so create throws rather than overwrite it.
        QVERIFY_THROWS_EXCEPTION(
            db::Error, db::Database::create(fixture::location(dir, QStringLiteral("f.dbk"))));
        if (fixture::onServer()) return;  // a server has no folders
        // A path inside a folder that does not exist is refused too, instead of making the folder.
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 db::Database::create(dir.filePath(QStringLiteral("nada/f.dbk"))));
    }

    // The same statement for each engine; an empty server column means "as for SQLite".
    void translate_data() {
        // jet is the program's dialect text; sqlite and server are what translate returns for each
        // target.
        QTest::addColumn<QString>("jet");
        QTest::addColumn<QString>("sqlite");
        QTest::addColumn<QString>("server");
        QTest::newRow("date literal") << "select * from T where d >=#12/25/2003#"
                                      << "select * from T where d >='2003-12-25'"
                                      << "";
        QTest::newRow("date with time") << "x = #3/1/1980 10:30:00#"
                                        << "x = '1980-03-01 10:30:00'"
                                        << "";
        QTest::newRow("pm time") << "x = #3/1/1980 1:05 PM#"
                                 << "x = '1980-03-01 13:05:00'"
                                 << "";
        // The star goes and the space before it stays, so two spaces remain.
        QTest::newRow("delete star") << "delete * from CLIENTES where numero=1"
                                     << "delete  from CLIENTES where numero=1"
                                     << "";
        // The qualified star goes the same way, leaving two spaces.
        QTest::newRow("delete table star") << "DELETE CLIENTES.* from CLIENTES"
                                           << "DELETE  from CLIENTES"
                                           << "";
        // Names written as texts where only a name can stand; updates with an alias or with
        // qualified targets; what the server wants of a few of SQLite's shapes.
        QTest::newRow("quoted names beside dots") << "select c.\"sel\", 'T'.'n' from 'T' c"
                                                  << "select c.\"sel\", \"T\".\"n\" from \"T\" c"
                                                  << "select c.\"sel\", \"t\".\"n\" from \"t\" c";
        // The alias c goes and T takes its place in targets and conditions. Only on SQLite does a
        // text assigned to a column gain COLLATE TELMORA_PT.
        QTest::newRow("update with an alias")
            << "update T as c set c.n='x', \"m\"=c.n where c.k=1"
            << "update T   set n='x' COLLATE TELMORA_PT, \"m\"=T.n where T.k=1"
            << "update T   set n='x', \"m\"=T.n where T.k=1";
        QTest::newRow("update with the table before its targets") << "update T set T.n=1 where n=2"
                                                                  << "update T set n=1 where n=2"
                                                                  << "";
        // The server gets a plain join when there is an ON; with no condition both targets keep
        // cross join.
        QTest::newRow("cross join with a condition") << "select a from T cross join U u on u.k=T.k"
                                                     << "select a from T cross join U u on u.k=T.k"
                                                     << "select a from T  join U u on u.k=T.k";
        QTest::newRow("cross join without one") << "select a from T cross join U"
                                                << "select a from T cross join U"
                                                << "";
        // The server takes no schema before the name of an index on a temporary table, so temp.
        // goes.
        QTest::newRow("an index of a temporary table") << "create index temp.x_a on x (a)"
                                                       << "create index temp.x_a on x (a)"
                                                       << "create index x_a on x (a)";
        // An integer primary key that SQLite numbers by itself becomes an identity column on the
        // server.
        QTest::newRow("a numbered list")
            << "create temp table x (ordem integer primary key, numero integer)"
            << "create temp table x (ordem integer primary key, numero integer)"
            << "create temp table x (ordem integer GENERATED BY DEFAULT AS IDENTITY PRIMARY key, "
               "numero integer)";
        // On the server a literal follows the column's collation and takes the other side's type.
        QTest::newRow("left$") << "left$(nome_sem_acento,4)='JOSE'"
                               << "jet_left(nome_sem_acento,4)='JOSE' COLLATE TELMORA_PT"
                               << "jet_left(nome_sem_acento,4)='JOSE'";
        QTest::newRow("functions")
            << "Month(d) >= 03 And day(d)=1 and Year(d)<2000 and LCase(e)=UCase(e)"
            << "jet_month(d) >= 03 And jet_day(d)=1 and jet_year(d)<2000 and "
               "jet_lcase(e)=jet_ucase(e)"
            << "";
        // Only text outside quotes is translated: the literal keeps left$, the date and delete *
        // as typed.
        QTest::newRow("string untouched")
            << "nome='left$(x) #1/1/2000# delete * '"
            << "nome='left$(x) #1/1/2000# delete * ' COLLATE TELMORA_PT"
            << "nome='left$(x) #1/1/2000# delete * '";
        QTest::newRow("apostrophe kept") << "nome = 'D''ÁVILA'"
                                         << "nome = 'D''ÁVILA' COLLATE TELMORA_PT"
                                         << "nome = 'D''ÁVILA'";
        // In the dialect double quotes make a text, so they become single quotes.
        QTest::newRow("double quotes are text") << "nome = \"ANA\""
                                                << "nome = 'ANA' COLLATE TELMORA_PT"
                                                << "nome = 'ANA'";
        // The server folds unquoted names to lower case; its tables are made in lower case.
        QTest::newRow("brackets are names") << "select [nome] from [CLIENTES]"
                                            << "select \"nome\" from \"CLIENTES\""
                                            << "select \"nome\" from \"clientes\"";
        // & joins texts, so it becomes ||.
        QTest::newRow("concatenation") << "select nome & ' ' & rua from T"
                                       << "select nome || ' ' || rua from T"
                                       << "";
        QTest::newRow("distinctrow") << "select DISTINCTROW nome from T"
                                     << "select DISTINCT nome from T"
                                     << "";
        // The server refuses LIKE on a collation that ignores case: its own operators instead.
        QTest::newRow("like keeps pattern") << "obs like '*abc*'"
                                            << "obs like '*abc*'"
                                            << "obs ~#~ '*abc*'";
        QTest::newRow("not like") << "obs not like '*abc*'"
                                  << "obs not like '*abc*'"
                                  << "obs  !~#~ '*abc*'";
        // True becomes -1 and False 0.
        QTest::newRow("booleans") << "x = True or y = False"
                                  << "x = -1 or y = 0"
                                  << "";
        // On the server the value is cast to text when the fallback is a text, so coalesce sees
        // one type. A numeric fallback, as in the next row, leaves the value alone.
        QTest::newRow("nz") << "Nz(obs,'') = ''"
                            << "ifnull(obs,'') = '' COLLATE TELMORA_PT"
                            << "coalesce((obs)::text,'') = ''";
        QTest::newRow("nz of a number")
            << "select nz(numero + 1, 0), nz(numero, '') from T"
            << "select ifnull(numero + 1, 0), ifnull(numero, '') from T"
            << "select coalesce(numero + 1, 0), coalesce((numero)::text, '') from T";
        // The temp. schema is pg_temp on the server.
        QTest::newRow("temporary table") << "select numero from temp.t1 where ordem < 3"
                                         << "select numero from temp.t1 where ordem < 3"
                                         << "select numero from pg_temp.t1 where ordem < 3";
        // A unary plus before an ORDER BY term goes on the server; the next row shows a binary
        // plus stays.
        QTest::newRow("steering plus") << "select rowid from T where x=1 order by +nome, +numero"
                                       << "select rowid from T where x=1 order by +nome, +numero"
                                       << "select rowid from T where x=1 order by nome, numero";
        QTest::newRow("binary plus stays") << "select a + 1 from T"
                                           << "select a + 1 from T"
                                           << "";
        // The server needs a name for every subquery in FROM, so translate adds AS telmora_t1. A
        // subquery that already has a name, as in the next row, is left as it is.
        QTest::newRow("subquery in from")
            << "select count(n) as c from (select n from T where x=1) where n>0"
            << "select count(n) as c from (select n from T where x=1) where n>0"
            << "select count(n) as c from (select n from T where x=1) AS telmora_t1 where n>0";
        QTest::newRow("subquery in from, named")
            << "select c.n from (select n from T) as c inner join (select n from U) d on c.n=d.n"
            << "select c.n from (select n from T) as c inner join (select n from U) d on c.n=d.n"
            << "";
        // char becomes chr on the server; & becomes || on both.
        QTest::newRow("a character by its code") << "select a & char(31) & b from T"
                                                 << "select a || char(31) || b from T"
                                                 << "select a || chr(31) || b from T";
        QTest::newRow("subquery in a condition") << "select n from T where n in (select n from U)"
                                                 << "select n from T where n in (select n from U)"
                                                 << "";
    }
    void translate() {
        QFETCH(QString, jet);
        QFETCH(QString, sqlite);
        QFETCH(QString, server);
        // An empty server column means the same text is expected for both targets.
        QCOMPARE(db::dialect::translate(jet), sqlite);
        QCOMPARE(db::dialect::translate(jet, db::dialect::Target::Postgres),
                 server.isEmpty() ? sqlite : server);
    }

    // group_concat joins a group's values in the order they come (a comma, or the separator
    // given), leaving nulls out, on both engines; a subquery in FROM needs no name.
    void groupConcat() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // Persons 1 to 3 in order give 1,2,3.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select group_concat(numero) as l from (select "
                                                  "numero from PESSOAS where numero <= 3 order "
                                                  "by numero)")),
                 QStringList{"1,2,3"});
        // char(45) and char(47) put a hyphen between nome and obs and a slash between rows. Taken
        // in descending order, row 3's obs is null, so its whole concatenation is null and drops
        // out, leaving álvaro then ZÉLIA.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select group_concat(nome & char(45) & obs, "
                                                  "char(47)) as l from (select nome, obs from "
                                                  "PESSOAS where numero <= 3 order by numero "
                                                  "desc)")),
                 QStringList{"álvaro-/ZÉLIA-sem abc"});
        // obs for 1 to 3 is 'sem abc', '' and null. The empty text is kept, hence the trailing
        // ';', and the null is left out.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select group_concat(obs, ';') as l from "
                                                  "(select obs from PESSOAS where numero <= 3 "
                                                  "order by numero)")),
                 QStringList{"sem abc;"});
    }

    // A second statement after the first is refused by either engine before anything runs.
    void trailingStatementIsRefused() {
        QVERIFY_THROWS_EXCEPTION(
            db::Error, db::dialect::translate(QStringLiteral("delete * from T; delete * from U"),
                                              db::dialect::Target::Postgres));
        // A lone trailing semicolon is no second statement: it is dropped, and delete * becomes
        // delete with two spaces.
        QCOMPARE(db::dialect::translate(QStringLiteral("delete * from T;"),
                                        db::dialect::Target::Postgres),
                 QStringLiteral("delete  from T"));
    }

    void prefixRange_data() {
        QTest::addColumn<QString>("criterion");
        // range is the rewritten criterion, or empty when prefixRange gives nothing.
        QTest::addColumn<QString>("range");
        // left$(col,n)='X', where X has exactly n characters, becomes col >= 'X' and col below X
        // followed by char(1114111), the highest code point. The original condition is kept after
        // AND to decide each row.
        QTest::newRow("name start")
            << "left$(nome_sem_acento,4)='JOSE'"
            << "\"nome_sem_acento\" >= 'JOSE' AND \"nome_sem_acento\" < ('JOSE' || "
               "char(1114111)) AND (jet_left(nome_sem_acento,4)='JOSE' COLLATE TELMORA_PT)";
        // 'D''' is two characters, D and an apostrophe, so it matches n=2, and the quoting
        // survives in both bounds.
        QTest::newRow("apostrophe")
            << "left$(nome,2)='D'''"
            << "\"nome\" >= 'D''' AND \"nome\" < ('D''' || char(1114111)) AND "
               "(jet_left(nome,2)='D''' COLLATE TELMORA_PT)";
        // n is 5 but 'JOSE' has 4 characters, so there is no range.
        QTest::newRow("length differs") << "left$(nome,5)='JOSE'"
                                        << "";
        QTest::newRow("other criterion") << "nome like 'JOSE*'"
                                         << "";
        // Only a criterion that is a single left$ comparison is rewritten.
        QTest::newRow("more than one condition") << "left$(nome,4)='JOSE' and numero=1"
                                                 << "";
    }
    void prefixRange() {
        QFETCH(QString, criterion);
        QFETCH(QString, range);
        QCOMPARE(db::dialect::prefixRange(criterion).value_or(QString()), range);
    }

    void badLiteralsAreErrors_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("month 13") << "select * from PESSOAS where dtnascimento = #13/1/2000#";
        // 2000 is a leap year, yet February still has no day 30, and the date is refused.
        QTest::newRow("day 30 of february")
            << "select * from PESSOAS where dtnascimento = #2/30/2000#";
        QTest::newRow("unclosed date") << "select * from PESSOAS where dtnascimento = #2/3/2000";
        QTest::newRow("unclosed text") << "select * from PESSOAS where nome = 'ANA";
        QTest::newRow("syntax") << "select * frm PESSOAS";
        QTest::newRow("unknown table") << "select * from NADA";
        QTest::newRow("unknown column") << "select * from PESSOAS where nada = 1";
    }
    void badLiteralsAreErrors() {
        QFETCH(QString, sql);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        try {
            d->openRecordset(sql);
            QFAIL("accepted");
        } catch (const db::Error& e) {
            // Whatever failed, the error carries a description.
            QVERIFY(!e.description().isEmpty());
        }
    }

    void queries_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        // Where the server answers otherwise (and why), its answer; empty means the same.
        QTest::addColumn<QStringList>("onServer");
        const QString p = QStringLiteral("select numero from PESSOAS where ");
        // Rows 4 and 6 differ only in letter case.
        QTest::newRow("equality ignores case across Unicode")
            << p + "nome='josé da silva' order by numero" << QStringList{"4", "6"} << QStringList{};
        // No row holds the name without the accent, so accents count in equality.
        QTest::newRow("equality keeps accents")
            << p + "nome='JOSE DA SILVA'" << QStringList{} << QStringList{};
        // Accented letters sort beside their base letters: álvaro comes first and ÇAPÉ follows
        // BRUNO. JOSÉ DA SILVA comes before JOSE SANTOS, as the letters weigh before the accent.
        // The two spellings of josé da silva compare equal and come together.
        QTest::newRow("order by is Portuguese dictionary order")
            << "select nome from PESSOAS order by nome"
            << QStringList{"álvaro",        "BRUNO",         "ÇAPÉ",        "D'ÁVILA",
                           "JOSÉ DA SILVA", "josé da silva", "JOSE SANTOS", "ZÉLIA"}
            << QStringList{};
        // Below 4 are ZÉLIA (1), álvaro (2) and BRUNO (3); in descending name order that is 1, 3,
        // 2.
        QTest::newRow("order descending")
            << "select numero from PESSOAS where numero<4 order by nome desc"
            << QStringList{"1", "3", "2"} << QStringList{};
        // SQLite orders a computed text byte by byte; the server orders every text
        // in Portuguese, so "josé da silva" comes before "jose santos" there.
        QTest::newRow("group by ignores case") << "select LCase(nome),count(*) from PESSOAS where "
                                                  "numero in (4,5,6) group by nome order by 1"
                                               << QStringList{"jose santos|1", "josé da silva|2"}
                                               << QStringList{"josé da silva|2", "jose santos|1"};
        // Persons 1 and 5 have emails that differ only in case, so they form one group of 2.
        QTest::newRow("group by email")
            << "select LCase(email),count(email) from PESSOAS where numero in (1,5) group by email"
            << QStringList{"zelia@x.com.br|2"} << QStringList{};
        QTest::newRow("distinct ignores case")
            << "select distinct LCase(nome) from PESSOAS where numero in (4,6)"
            << QStringList{"josé da silva"} << QStringList{};
        // Person 1 (1970) and person 3 (March 1980) fall inside the range.
        QTest::newRow("date range")
            << p + "dtnascimento >=#1/1/1970# and dtnascimento <=#12/31/1980# order by numero"
            << QStringList{"1", "3"} << QStringList{};
        // #3/1/1980# is that day at midnight, so person 3, born at 10:30 on it, is after the end
        // and no row matches.
        QTest::newRow("end date is that day at midnight")
            << p + "dtnascimento >=#3/1/1980# and dtnascimento <=#3/1/1980#" << QStringList{}
            << QStringList{};
        // March births are persons 1, 3 and 5.
        QTest::newRow("month filter")
            << p + " Month(dtNascimento) >= 03 And Month(dtNascimento) <= 03 order by numero"
            << QStringList{"1", "3", "5"} << QStringList{};
        // Only person 7 has 29 February 2004.
        QTest::newRow("day and year") << p + "day(dtnascimento)=29 and Year(dtnascimento)=2004"
                                      << QStringList{"7"} << QStringList{};
        // 'jose' matches the first four letters of JOSE SANTOS whatever their case, but not JOSÉ,
        // whose accent counts.
        QTest::newRow("left$") << p + "left$(nome,4)='jose' order by numero" << QStringList{"5"}
                               << QStringList{};
        QTest::newRow("left$ keeps accents")
            << p + "left$(nome,4)='josé' order by numero" << QStringList{"4", "6"} << QStringList{};
        QTest::newRow("LCase and UCase")
            << "select LCase(nome), UCase(nome) from PESSOAS where numero=2"
            << QStringList{"álvaro|ÁLVARO"} << QStringList{};
        // * stands for any text and case is ignored: 'sem abc', 'abcde' and 'ABC maiúsculo'.
        QTest::newRow("like star ignores case") << p + "obs like '*abc*' order by numero"
                                                << QStringList{"1", "4", "6"} << QStringList{};
        QTest::newRow("like question mark")
            << p + "nome like 'BRUN?'" << QStringList{"3"} << QStringList{};
        // Both JOSÉ spellings carry an accent, so only JOSE SANTOS starts with JOSE.
        QTest::newRow("like keeps accents")
            << p + "nome like 'JOSE*'" << QStringList{"5"} << QStringList{};
        // # stands for one digit, and no email holds one.
        QTest::newRow("like hash digit")
            << p + "email like '*#*'" << QStringList{} << QStringList{};
        // [BZ] is a set for the first letter: ZÉLIA and BRUNO.
        QTest::newRow("like set") << p + "nome like '[BZ]*' order by numero"
                                  << QStringList{"1", "3"} << QStringList{};
        QTest::newRow("apostrophe in text")
            << p + "nome='D''ÁVILA'" << QStringList{"8"} << QStringList{};
        // Persons 2 and 8 hold an empty obs; person 3's null obs does not match.
        QTest::newRow("zero-length is not null")
            << p + "obs='' order by numero" << QStringList{"2", "8"} << QStringList{};
        QTest::newRow("null is not zero-length")
            << p + "obs is null" << QStringList{"3"} << QStringList{};
        QTest::newRow("max") << "select max(numero) from PESSOAS" << QStringList{"8"}
                             << QStringList{};
        QTest::newRow("count star")
            << "select count(*) from PESSOAS" << QStringList{"8"} << QStringList{};
        // VINCULOS links persons 1, 2, 4, 5 and 8, which leaves 3, 6 and 7.
        QTest::newRow("not in subquery")
            << p + "numero not in (select numero_pessoa from VINCULOS) order by numero"
            << QStringList{"3", "6", "7"} << QStringList{};
        // Groups 1 or 2 link persons 1, 2, 4 and 8. Person 1 has both groups yet appears once.
        QTest::newRow("inner join distinctrow")
            << "select DISTINCTROW nome,numero from PESSOAS inner join VINCULOS on PESSOAS.numero "
               "= "
               "VINCULOS.numero_pessoa where grupo=1 or grupo=2  order by nome"
            << QStringList{"álvaro|2", "D'ÁVILA|8", "JOSÉ DA SILVA|4", "ZÉLIA|1"} << QStringList{};
        // V2 is a second alias of VINCULOS; group 3 belongs to persons 4 and 5.
        QTest::newRow("nested joins") << "select DISTINCTROW numero from ((PESSOAS inner join "
                                         "VINCULOS on PESSOAS.numero = VINCULOS.numero_pessoa) "
                                         " inner join VINCULOS V2 on PESSOAS.numero = "
                                         "V2.numero_pessoa) where V2.grupo=3 order by numero"
                                      << QStringList{"4", "5"} << QStringList{};
        QTest::newRow("dates keep their time")
            << "select dtnascimento from PESSOAS where numero=3"
            << QStringList{"01/03/1980 10:30:00"} << QStringList{};
        // Birth dates 1955, 1970 and 1980 give the order 5, 1, 3.
        QTest::newRow("order by date")
            << "select numero from PESSOAS where numero in (1,3,5) order by dtnascimento"
            << QStringList{"5", "1", "3"} << QStringList{};
        QTest::newRow("group by date")
            << "select Year(dtnascimento), count(*) from PESSOAS where numero < 4 "
               "group by Year(dtnascimento) order by 1"
            << QStringList{"1970|1", "1980|1", "2003|1"} << QStringList{};
    }
    void queries() {
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, onServer);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // On a server a non-empty onServer list replaces expected.
        QCOMPARE(fixture::rows(*d, sql),
                 fixture::onServer() && !onServer.isEmpty() ? onServer : expected);
    }

    void executeCountsRows_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("affected");
        // Person 1 has two links.
        QTest::newRow("delete star") << "delete * from VINCULOS where numero_pessoa=1" << qint64(2);
        QTest::newRow("update all") << "update PESSOAS set usuario=0" << qint64(8);
        // Text equality ignores case, so both 4 and 6 are updated.
        QTest::newRow("update by text")
            << "update PESSOAS set usuario=0 where nome='JOSÉ DA SILVA'" << qint64(2);
        QTest::newRow("insert") << "INSERT into VINCULOS (numero_pessoa,grupo) values (9,9)"
                                << qint64(1);
        QTest::newRow("nothing") << "delete * from VINCULOS where numero_pessoa=99" << qint64(0);
    }
    void executeCountsRows() {
        QFETCH(QString, sql);
        QFETCH(qint64, affected);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // The value execute returns and recordsAffected must agree.
        QCOMPARE(d->execute(sql), affected);
        QCOMPARE(d->recordsAffected(), affected);
    }

    void executeRefusesSelect() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        QVERIFY_THROWS_EXCEPTION(db::Error, d->execute(QStringLiteral("select * from PESSOAS")));
    }

    void typedTextNeverBreaksAStatement_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("apostrophe") << "D'ÁVILA";
        QTest::newRow("two apostrophes") << "O''BRIEN'";
        // Text that would close the literal and start a second statement; quoted by sqlText, it
        // must stay data.
        QTest::newRow("statement") << "x'; delete * from PESSOAS; --";
        // Characters the dialect gives meaning to outside quotes: a date, a star and a question
        // mark.
        QTest::newRow("hash and star") << "#1/1/2000# * ?";
        QTest::newRow("double quote") << "a \"b\" c";
    }
    void typedTextNeverBreaksAStatement() {
        QFETCH(QString, typed);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // The update must change exactly row 1, and a select by equality on the same quoted text
        // must find it again.
        QCOMPARE(d->execute(QStringLiteral("update PESSOAS set obs=") + db::sqlText(typed) +
                            QStringLiteral(" where numero=1")),
                 qint64(1));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select numero from PESSOAS where obs=") +
                                       db::sqlText(typed)),
                 QStringList{"1"});
        // Still 8 rows, so nothing in the typed text ran as a statement.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"8"});
    }

    void collation_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // sign is the expected sign of compare(a, b): 0 equal, -1 a first, 1 b first.
        QTest::addColumn<int>("sign");
        QTest::newRow("case across unicode") << "JOSÉ"
                                             << "josé" << 0;
        QTest::newRow("accents differ") << "JOSE"
                                        << "JOSÉ" << -1;
        QTest::newRow("accent then letter") << "JOSÉ"
                                            << "JOSF" << -1;
        QTest::newRow("Á beside A") << "ÁLVARO"
                                    << "BRUNO" << -1;
        QTest::newRow("never after Z") << "ÁLVARO"
                                       << "ZÉLIA" << -1;
        QTest::newRow("Ç beside C") << "ÇAPÉ"
                                    << "DANIEL" << -1;
        QTest::newRow("prefix first") << "ANA"
                                      << "ANA MARIA" << -1;
        // Not equal: STRASSE sorts before straße.
        QTest::newRow("ß folds") << "STRASSE"
                                 << "straße" << -1;
        QTest::newRow("empty") << ""
                               << "A" << -1;
        QTest::newRow("greek case") << "ΣΟΦΙΑ"
                                    << "σοφια" << 0;
        QTest::newRow("apostrophe before letters") << "D'ÁVILA"
                                                   << "DANIEL" << -1;
        // The extra letters of JOSE SANTOS outweigh the accent of JOSÉ, so JOSÉ comes first.
        QTest::newRow("letters before accents") << "JOSÉ"
                                                << "JOSE SANTOS" << -1;
    }
    void collation() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        // toStdString gives UTF-8, the form compare takes.
        const std::string x = a.toStdString(), y = b.toStdString();
        // Reduces any result to -1, 0 or 1, since only the sign is checked.
        auto sgn = [](int v) { return (v > 0) - (v < 0); };
        QCOMPARE(sgn(db::text::compare(x, y)), sign);
        // Swapping the arguments must flip the sign.
        QCOMPARE(sgn(db::text::compare(y, x)), -sign);
        // The same answer from the engine's own comparison of two text columns, on a file (the
        // function above) or on a server (its ICU collation).
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // a goes into nome and b into email, both text columns; number 100 keeps the row apart
        // from the fixture's.
        d->execute(QStringLiteral("insert into PESSOAS (numero, nome, email) values (100, %1, %2)")
                       .arg(db::sqlText(a), db::sqlText(b)));
        const QString w = QStringLiteral("select count(*) from PESSOAS where numero=100 and ");
        // The three counts are joined in the order <, =, >, so exactly one of them is 1. For
        // example, sign -1 gives "100".
        const QString got = fixture::rows(*d, w + QStringLiteral("nome < email")).join(' ') +
                            fixture::rows(*d, w + QStringLiteral("nome = email")).join(' ') +
                            fixture::rows(*d, w + QStringLiteral("nome > email")).join(' ');
        QCOMPARE(got, sign < 0    ? QStringLiteral("100")
                      : sign == 0 ? QStringLiteral("010")
                                  : QStringLiteral("001"));
    }

    void fieldMetadata() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        const db::TableDef t = d->tableDef(QStringLiteral("PESSOAS"));
        QStringList got;
        for (const db::Field& f : t.fields)
            got << QStringLiteral("%1:%2:%3").arg(f.name).arg(f.type).arg(f.size);
        // Text fields keep their declared lengths (20, 30, 50); the other fields report their byte
        // sizes.
        QCOMPARE(got, (QStringList{"numero:4:4", "nome:10:20", "usuario:3:2", "valor:6:4",
                                   "dtnascimento:8:8", "email:10:30", "obs:10:50"}));
        QCOMPARE(t.indexes.size(), 1);
        QCOMPARE(t.indexes[0].name, QStringLiteral("ind1"));
        QCOMPARE(d->tableDef(QStringLiteral("VINCULOS")).indexes[0].fields,
                 (QStringList{"numero_pessoa", "grupo"}));
        QCOMPARE(d->tableNames(), (QStringList{"PESSOAS", "VINCULOS"}));
        QVERIFY(d->hasTable(QStringLiteral("PESSOAS")));
        // Field and table names differ here: a table name must match exactly, while the STATUS
        // field below is refused as a case variant of status.
        QVERIFY(!d->hasTable(QStringLiteral("Pessoas")));  // names compare exactly
        d->appendField(QStringLiteral("PESSOAS"), {QStringLiteral("status"), db::Text, 4});
        QCOMPARE(d->tableDef(QStringLiteral("PESSOAS")).fields.last().name,
                 QStringLiteral("status"));
        // STATUS differs only in case from the field just added, and is refused.
        QVERIFY_THROWS_EXCEPTION(
            db::Error,
            d->appendField(QStringLiteral("PESSOAS"), {QStringLiteral("STATUS"), db::Text, 4}));
    }

    void internalIndexesStayOutOfTheDefinitions() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        d->ensureInternalIndex(QStringLiteral("PESSOAS"),
                               {QStringLiteral("telmora_x"), {QStringLiteral("usuario")}});
        // A second call with the same index is no error.
        d->ensureInternalIndex(QStringLiteral("PESSOAS"),
                               {QStringLiteral("telmora_x"), {QStringLiteral("usuario")}});
        // telmora_x does not appear among the table's indexes; only ind1 does.
        QCOMPARE(d->tableDef(QStringLiteral("PESSOAS")).indexes.size(), 1);
        // ind2 is refused as an internal index.
        QVERIFY_THROWS_EXCEPTION(db::Error, d->ensureInternalIndex(QStringLiteral("PESSOAS"),
                                                                   {QStringLiteral("ind2"),
                                                                    {QStringLiteral("usuario")}}));
        // Queries still answer as before: usuario 4 to 8 are the five above 3.
        QCOMPARE(
            fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS where usuario > 3")),
            QStringList{"5"});
    }

    void limitsAreErrorsAndWriteNothing_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // 21 letters in the 20-character nome.
        QTest::newRow("text too long") << "update PESSOAS set nome='ABCDEFGHIJKLMNOPQRSTU'"
                                       << "pequeno demais";
        // The 2-byte Integer holds -32768 to 32767; one past either end is an overflow.
        QTest::newRow("integer above 16 bits") << "update PESSOAS set usuario=32768"
                                               << "Estouro";
        QTest::newRow("integer below 16 bits") << "update PESSOAS set usuario=-32769"
                                               << "Estouro";
        // One above the largest 32-bit signed value.
        QTest::newRow("long above 32 bits") << "update PESSOAS set numero=2147483648"
                                            << "Estouro";
        QTest::newRow("text in a number") << "update PESSOAS set usuario='abc'"
                                          << "Estouro";
        QTest::newRow("text in a date") << "update PESSOAS set dtnascimento='ontem'"
                                        << "datas";
        // 26 letters; an insert is checked like an update.
        QTest::newRow("insert too long")
            << "insert into PESSOAS (nome) values ('ABCDEFGHIJKLMNOPQRSTUVWXYZ')"
            << "pequeno demais";
    }
    void limitsAreErrorsAndWriteNothing() {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // The rows before the statement, to show that a refused statement changed no row, not even
        // those it reached before failing.
        const QStringList before =
            fixture::rows(*d, QStringLiteral("select * from PESSOAS order by numero"));
        try {
            d->execute(sql);
            QFAIL("accepted");
        } catch (const db::Error& e) {
            QVERIFY2(e.description().contains(expected), qPrintable(e.description()));
        }
        QCOMPARE(fixture::rows(*d, QStringLiteral("select * from PESSOAS order by numero")),
                 before);
    }

    void limitsAtTheEdgesAreAccepted() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // -32768 is the lowest Integer, and 20 characters fill nome exactly. Ten of them are
        // accented, 30 bytes in UTF-8, so the size counts characters.
        QCOMPARE(d->execute(QStringLiteral(
                     "update PESSOAS set usuario=-32768, nome='ABCDEFGHIJÁÉÍÓÚÇÃÕÂÊ' "
                     "where numero=1")),
                 qint64(1));
        QCOMPARE(
            fixture::rows(*d, QStringLiteral("select usuario, nome from PESSOAS where numero=1")),
            QStringList{"-32768|ABCDEFGHIJÁÉÍÓÚÇÃÕÂÊ"});
    }

    void compactAndRepair() {
        FIXTURE_FILE_ONLY("compaction writes a new file");
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // Leaves persons 1 and 2.
        d->execute(QStringLiteral("delete * from PESSOAS where numero > 2"));
        d->close();
        const QString src = dir.filePath(QStringLiteral("f.dbk")),
                      dst = dir.filePath(QStringLiteral("c.dbk"));
        // repair works in place on the closed file; compact writes a second file from it.
        db::Database::repair(src);
        db::Database::compact(src, dst);
        auto c = db::Database::open(dst);
        QCOMPARE(c->tableNames(), (QStringList{"PESSOAS", "VINCULOS"}));
        QCOMPARE(fixture::rows(*c, QStringLiteral("select nome from PESSOAS order by nome")),
                 (QStringList{"álvaro", "ZÉLIA"}));
        // The copy keeps the password: a wrong one is refused.
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Database::open(dst, QStringLiteral(";pwd=x")));
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Database::compact(src, dst));  // never over a file
        // Compacting a file onto itself is refused as well.
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Database::compact(src, src));
    }

    void damagedFileIsAnErrorNotACrash() {
        FIXTURE_FILE_ONLY("damage to a file's pages");
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        for (int i = 0; i < 300; ++i)
            d->execute(
                QStringLiteral("insert into PESSOAS (numero,nome,obs) values (%1,'P%1','%2')")
                    .arg(100 + i)
                    .arg(QString(40, QLatin1Char('x'))));
        d->close();
        const QString path = dir.filePath(QStringLiteral("f.dbk"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // 4096 bytes in the middle of the file land in the pages the extra 300 rows fill.
        f.seek(f.size() / 2);
        f.write(QByteArray(4096, '\x5a'));
        f.close();
        // The repair, the open or the read may throw; only that one of them does is checked.
        bool failed = false;
        try {
            db::Database::repair(path);
            auto again = db::Database::open(path);
            fixture::rows(*again, QStringLiteral("select * from PESSOAS order by nome"));
        } catch (const db::Error& e) {
            failed = true;
            QVERIFY(!e.description().isEmpty());
        }
        QVERIFY(failed);
    }

    void transactionGuardRollsBack() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        {
            // Without commit, the guard rolls the delete back when it leaves the scope.
            db::Transaction tx(*d);
            d->execute(QStringLiteral("delete * from PESSOAS"));
        }
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"8"});
        {
            db::Transaction tx(*d);
            d->execute(QStringLiteral("delete * from PESSOAS where numero=1"));
            // Only a committed guard keeps its change: 7 rows remain.
            tx.commit();
        }
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"7"});
    }

    void transactionsNest() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        const QString count = QStringLiteral("select count(*) from PESSOAS");
        {
            db::Transaction outer(*d);
            d->execute(QStringLiteral("delete * from PESSOAS where numero=1"));
            {
                db::Transaction inner(*d);
                // Each open guard counts one level.
                QCOMPARE(d->transactionDepth(), 2);
                d->execute(QStringLiteral("delete * from PESSOAS where numero=2"));
            }  // the inner one is undone, the outer one goes on
            // Only person 1's delete remains at the outer level.
            QCOMPARE(fixture::rows(*d, count), QStringList{"7"});
            {
                db::Transaction inner(*d);
                d->execute(QStringLiteral("delete * from PESSOAS where numero=3"));
                inner.commit();
            }
            outer.commit();
        }
        QCOMPARE(d->transactionDepth(), 0);
        QVERIFY(!d->inTransaction());
        // Persons 1 and 3 are gone and 2 is back, so 6 rows remain, and of 1 to 3 only 2.
        QCOMPARE(fixture::rows(*d, count), QStringList{"6"});
        QCOMPARE(fixture::rows(*d, QStringLiteral("select numero from PESSOAS where numero<=3")),
                 QStringList{"2"});
        // An inner commit is undone by the outer rollback.
        {
            db::Transaction outer(*d);
            // inner.commit only closes the inner level; the outer guard, never committed, rolls
            // everything back.
            db::Transaction inner(*d);
            d->execute(QStringLiteral("delete * from PESSOAS"));
            inner.commit();
        }
        QCOMPARE(fixture::rows(*d, count), QStringList{"6"});
        // Unbalanced calls are refused in Portuguese, not with the engine's English.
        try {
            // No guard is open now, so a commit has nothing to confirm.
            d->commitTrans();
            QFAIL("commit without a transaction");
        } catch (const db::Error& e) {
            QCOMPARE(e.description(), QStringLiteral("Não há transação aberta para confirmar."));
        }
        static_assert(!std::is_copy_constructible_v<db::Transaction>);
    }

    void failedStatementsLeaveNoneOpen_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("trailing statement")
            << "delete * from PESSOAS where numero=1; delete * from PESSOAS";
        QTest::newRow("syntax error") << "delete * fron PESSOAS";
        QTest::newRow("unknown table") << "delete * from NINGUEM";
        QTest::newRow("select through execute") << "select * from PESSOAS";
        QTest::newRow("too long for its column")
            << "update PESSOAS set nome='" + QString(40, u'x') + "'";
    }
    void failedStatementsLeaveNoneOpen() {
        QFETCH(QString, sql);
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // The number of prepared statements open on the connection, compared after each failure.
        const int before = d->preparedStatementCount();
        QVERIFY_THROWS_EXCEPTION(db::Error, d->execute(sql));
        QCOMPARE(d->preparedStatementCount(), before);
        // Appending " x y z" makes every text invalid for openRecordset too, the select included.
        QVERIFY_THROWS_EXCEPTION(db::Error, d->openRecordset(sql + QStringLiteral(" x y z")));
        QCOMPARE(d->preparedStatementCount(), before);
        // No failed statement removed a row.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"8"});
    }

    void chunkedWorkCommitsWhatItDid() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        // A dynaset of 7 people ordered by name, all but person 4.
        auto selection =
            d->openRecordset(QStringLiteral("select * from PESSOAS where numero<>4 order by nome"),
                             db::RecordsetType::Dynaset);
        // numbers gives the count of the selection and a filter for each slice of it.
        db::NumberList numbers(*d, *selection);
        QCOMPARE(numbers.count(), qint64(7));
        // Records the done count of each progress report and asks to stop once it has three.
        struct Stopper : db::WorkObserver {
            QList<qint64> seen;
            void progress(qint64 done, qint64) override { seen << done; }
            bool cancelRequested() override { return seen.size() == 3; }
        } observer;
        // 7 numbers in chunks of 3 would be [0,3), [3,6) and [6,7).
        const db::ChunkedResult r = db::runInChunks(
            *d, numbers.count(), 3,
            [&](qint64 first, qint64 end) {
                d->execute(QStringLiteral("delete * from PESSOAS where numero in ") +
                           numbers.chunkFilter(first, end));
            },
            &observer);
        // Progress comes before each chunk. After the report of 6 the cancel is seen, so the last
        // chunk never runs and 6 are done.
        QCOMPARE(observer.seen, (QList<qint64>{0, 3, 6}));
        QVERIFY(r.cancelled);
        QCOMPARE(r.done, qint64(6));
        // Six of the seven are gone; person 4 was never in the selection.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"2"});
        // An error rolls back its own chunk only.
        db::TableDef t;
        t.name = QStringLiteral("T");
        t.fields = {{QStringLiteral("n"), db::Long, 4}};
        d->createTable(t);
        bool thrown = false;
        try {
            // 10 items in chunks of 4 start at 0, 4 and 8. The third chunk inserts its row, then
            // fails on a table that does not exist.
            db::runInChunks(*d, 10, 4, [&](qint64 first, qint64) {
                d->execute(QStringLiteral("insert into T (n) values (%1)").arg(first));
                if (first == 8) d->execute(QStringLiteral("insert into NINGUEM values (1)"));
            });
        } catch (const db::Error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        // The chunks at 0 and 4 stay committed; the third chunk's insert is undone with it.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from T")), QStringList{"2"});
        // No transaction stays open after the error.
        QCOMPARE(d->transactionDepth(), 0);
    }
};

// Runs the suite with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TstEngine)
#include "tst_engine.moc"
