// A new registry database, and the connection: open, validate, upgrade, parameters, choosers.
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "db/connection.h"
#include "db/dialect.h"
#include "db/schema.h"
#include "db/tests/fixture.h"
#include "db/tests/standard_connection.h"
#include "db/tests/unprivileged.h"

namespace {

// Collects everything the code under test reports through db::Feedback, so a test can assert the
// exact messages, the order of busy on/off calls and each progress step. A step is stored as "what
// done/total"; for example, progress("X", 3, 7) is stored as "X 3/7".
class Recorder : public db::Feedback {
  public:
    void message(const QString& text) override { messages << text; }
    void busy(bool on) override { busyCalls << on; }
    void progress(const QString& what, int done, int total) override {
        steps << QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total);
    }
    QStringList messages;
    QList<bool> busyCalls;
    QStringList steps;
};

// Table names in the order a new database must list them. Both tableNames() and the sqlcipher
// shell listing are compared against this order, and the standard-tool test selects from each of
// these tables.
const QStringList kTables = {
    "CLIENTES",          "CLIENTES_GRUPOS", "GRUPOS",           "PARAMETROS",
    "USUARIO",           "LOGRADOUROS",     "OCORRENCIAS",      "TIPO_OCORRENCIA",
    "CONSTANTES",        "PLANO",           "CONTAS_BANCARIAS", "MOVIMENTOS_PLANO",
    "MOVIMENTOS_CONTAS", "AGENDA",          "TIPO_PAGAMENTO",   "TELAS_USUARIO",
    "TELAS_MENU",        "RECIBOS",         "ACESSOS",          "FECHAMENTO"};

// Builds a database through Cria_Banco at dir/name with the given labels. A failure aborts the
// whole run with qFatal and prints the recorded messages, because every caller depends on the file
// existing.
QString newDatabase(const QTemporaryDir& dir, const QStringList& labels = {},
                    const char* name = "Telmora.dbk") {
    Recorder r;
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!db::Cria_Banco(path, labels, r))
        qFatal("Cria_Banco failed: %s", qPrintable(r.messages.join(' ')));
    return path;
}

// A file as older versions wrote it: CLIENTES without the three newer fields.
QString oldFormat(const QTemporaryDir& dir) {
    // Builds the file table by table instead of through Cria_Banco, so none of the starting rows a
    // new database gets are written here.
    const QString path = dir.filePath(QStringLiteral("antigo.dbk"));
    auto d = db::Database::create(path);
    // Each TableDef is copied by value, so removing fields changes only this loop's copy and never
    // the definitions schemaTables() returns.
    for (db::TableDef t : db::schemaTables()) {
        if (t.name == QLatin1String("CLIENTES")) {
            for (const char* gone : {"nome_sem_acento", "status", "dominio"})
                t.fields.removeAt(t.fieldIndex(QString::fromLatin1(gone)));
        }
        d->createTable(t);
    }
    d->execute(QStringLiteral(
        "insert into CLIENTES (numero,nome,email) values "
        "(1,'JOÃO D''ÁVILA MÜLLER','joao@Exemplo.com.BR'),(2,'ÑANDÚ',null),(3,null,'x@y')"));
    // Gives PARAMETROS one row, with a label in campo1.
    d->execute(QStringLiteral("insert into PARAMETROS (campo1) values ('Profissão')"));
    return path;
}

// Returns the SHA-256 of the whole file, or an empty array if the file cannot be opened. Tests
// compare digests taken before and after to show a file was left byte for byte unchanged.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A registry with names whose accents put them elsewhere under ASCII-only rules.
QString peopleDatabase(const QTemporaryDir& dir, const char* name = "Telmora.dbk") {
    const QString path = newDatabase(dir, {}, name);
    auto d = db::Database::open(path);
    // Wraps all 600 inserts in one transaction, committed explicitly after the loop.
    db::Transaction tx(*d);
    auto rs = d->openRecordset(QStringLiteral("CLIENTES"));
    // There are twelve names, mixing upper and lower case with accented and plain initials. An
    // accent-aware order therefore places them differently from a byte-wise order.
    const char* const names[] = {"ÁLVARO", "álvaro", "BRUNO", "ÉRICA", "EDSON", "ÇAPÉ",
                                 "CARLOS", "ÍRIS",   "ZÉLIA", "JOSÉ",  "josé",  "ÓSCAR"};
    // The loop writes 50 rows of each name, and the numeric suffix keeps every name unique. For
    // example, i = 10 picks names[10] and writes "josé 10", which later tests look up.
    for (int i = 0; i < 600; ++i) {
        rs->addNew();
        rs->setValue(QStringLiteral("numero"), i + 1);
        rs->setValue(QStringLiteral("nome"),
                     QString::fromUtf8(names[i % 12]) + QStringLiteral(" %1").arg(i));
        // Every third row (i divisible by 3) gets 'S' and the rest get 'N', giving 200 and 400
        // rows.
        rs->setValue(QStringLiteral("sel"), i % 3 ? QStringLiteral("N") : QStringLiteral("S"));
        rs->update();
    }
    tx.commit();
    return path;
}

}  // namespace

// Each slot builds its own files in a fresh QTemporaryDir, so no test depends on another's
// database.
class TstSchema : public QObject {
    Q_OBJECT

  private slots:
    // Each CLIENTES field is printed as "name type size", and three slices plus the last field are
    // checked against the expected layout.
    void newDatabaseHasEveryTableInOrder() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        auto d = db::Database::open(path);
        QCOMPARE(d->tableNames(), kTables);
        const db::TableDef c = d->tableDef(QStringLiteral("CLIENTES"));
        // CLIENTES has 40 fields in all. The slices checked are 0–2, 20–26, 27 and the final one.
        QCOMPARE(c.fields.size(), 40);
        QStringList got;
        for (const db::Field& f : c.fields)
            got << QStringLiteral("%1 %2 %3").arg(f.name).arg(f.type).arg(f.size);
        QCOMPARE(got.mid(0, 3), (QStringList{"numero 4 4", "nome 10 60", "nome_sem_acento 10 60"}));
        QCOMPARE(got.mid(20, 7),
                 (QStringList{"observacao 10 50", "status 10 4", "dtnascimento 8 8",
                              "dtcadastro 8 8", "sel 10 1", "matricula 10 15", "dtadesao 8 8"}));
        QCOMPARE(got.mid(27, 1), QStringList{"campo1 10 30"});
        QCOMPARE(got.last(), QStringLiteral("usuario 3 2"));
        QCOMPARE(c.indexes.size(), 1);
        QCOMPARE(c.indexes[0].name, QStringLiteral("ind1"));
        QCOMPARE(c.indexes[0].fields, QStringList{"nome"});
        QCOMPARE(d->tableDef(QStringLiteral("OCORRENCIAS")).indexes[0].fields,
                 (QStringList{"numero_cliente", "numero_ocorrencia"}));
        QCOMPARE(d->tableDef(QStringLiteral("PARAMETROS")).fields.size(), 23);
        // Checks that the seventh field of MOVIMENTOS_PLANO has the db::Single type code.
        QCOMPARE(d->tableDef(QStringLiteral("MOVIMENTOS_PLANO")).fields[6].type, int(db::Single));
        QVERIFY(d->tableDef(QStringLiteral("PLANO")).indexes.isEmpty());
        QCOMPARE(d->tableDef(QStringLiteral("USUARIO")).indexes.size(), 1);
    }

    void newDatabaseStartingRows() {
        QTemporaryDir dir;
        auto d = db::Database::open(newDatabase(dir));
        // fixture::rows joins the columns with '|'. The twelve street-type abbreviations are
        // numbered 1 to 12 in order.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select numero,nome from LOGRADOUROS")),
                 (QStringList{"1|Av.", "2|Al.", "3|R.", "4|Tr.", "5|Vl.", "6|Rdv.", "7|Etr.",
                              "8|Pça.", "9|Lgo.", "10|Jd.", "11|Prq.", "12|Pr."}));
        // A single-space situacao marks a live group. parametersAndChoosers later sets 'd' on one
        // group to hide it from the chooser.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select numero,nome,situacao from GRUPOS")),
                 (QStringList{"1|CLIENTES| ", "2|ALUNOS| ", "3|FUNCIONÁRIOS| "}));
        QCOMPARE(
            fixture::rows(*d, QStringLiteral("select campo1,campo12,cidade,grupo from PARAMETROS")),
            QStringList{"||-|-"});  // empty texts for the labels, Null elsewhere
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from CLIENTES")),
                 QStringList{"0"});
    }

    void newDatabaseCopiesTheLabelsHeld() {
        QTemporaryDir dir;
        QStringList labels;
        // The twelve labels must land in campo1 through campo12, and the first and last are
        // checked.
        for (int i = 1; i <= 12; ++i) labels << QStringLiteral("Rótulo %1").arg(i);
        auto d = db::Database::open(newDatabase(dir, labels));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select campo1,campo12 from PARAMETROS")),
                 QStringList{"Rótulo 1|Rótulo 12"});
    }

    void shellListsTheTablesInOrder() {
        // Skipped where no sqlcipher executable is on PATH, since this check drives that shell as
        // a separate process.
        if (QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
            QSKIP("no sqlcipher shell");
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        QProcess p;
        p.start(QStringLiteral("sqlcipher"), {path});
        p.write(
            "PRAGMA key='rTqx482uzw';\nselect name from sqlite_master where type='table' and name "
            "not like 'telmora%';\n");
        p.closeWriteChannel();
        // Waits at most 20 seconds for the shell to finish.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput())
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 kTables);
    }

    void createOverAnExistingFileReportsAndKeepsIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.dbk"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("precioso");
        }
        Recorder r;
        // Creating over an existing file must fail with exactly one message and leave the file's
        // contents untouched.
        QVERIFY(!db::Cria_Banco(path, {}, r));
        QCOMPARE(r.messages.size(), 1);
        QVERIFY(
            r.messages[0].startsWith(QLatin1String("Erro ao tentar criar novo banco de dados - ")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precioso"));
    }

    void zeroLengthTextStaysInEveryTextField() {
        QTemporaryDir dir;
        auto d = db::Database::open(newDatabase(dir));
        auto rs = d->openRecordset(QStringLiteral("CLIENTES"));
        rs->addNew();
        QList<int> textFields;
        // Sets each Text field of a new CLIENTES row to an empty, non-null string and remembers
        // its index.
        for (int i = 0; i < rs->fieldCount(); ++i)
            if (rs->field(i).type == db::Text) {
                rs->setValue(i, QString(""));
                textFields << i;
            }
        rs->update();
        // 35 of the 40 CLIENTES fields are Text. After requery, each must read back as non-null
        // and empty, so empty strings are not turned into Null on write.
        QCOMPARE(textFields.size(), 35);
        rs->requery();
        for (int i : textFields) {
            QVERIFY2(!rs->value(i).isNull(), qPrintable(rs->field(i).name));
            QVERIFY(rs->value(i).toString().isEmpty());
        }
    }

    void openValidatesTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // The rows cover three cases: no file at all, a file without PARAMETROS, and one whose
        // PARAMETROS is spelled in another case. The last is expected to be refused, so the table
        // name must match exactly.
        QTest::newRow("missing") << "missing"
                                 << "Banco de dados não encontrado.";
        QTest::newRow("no PARAMETROS") << "none"
                                       << "Este banco de dados não é válido.";
        QTest::newRow("Parametros in other case") << "case"
                                                  << "Este banco de dados não é válido.";
    }
    void openValidatesTheFile() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A good database is opened first, so the failing open must also leave nothing open:
        // isOpen() false and database() null.
        const QString good = newDatabase(dir);
        const QString path = dir.filePath(QStringLiteral("outro.dbk"));
        if (kind != QLatin1String("missing")) {
            auto d = db::Database::create(path);
            // Takes index 0 of schemaTables() as CLIENTES and index 3 as PARAMETROS, matching the
            // order of kTables.
            db::TableDef t = db::schemaTables()[0];
            d->createTable(t);
            if (kind == QLatin1String("case")) {
                t = db::schemaTables()[3];
                t.name = QStringLiteral("Parametros");
                d->createTable(t);
            }
        }
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(good));
        QVERIFY(!c.Abre_Banco(path));
        // The connection must report exactly one message, the one given for the row.
        QCOMPARE(r.messages, QStringList{message});
        QVERIFY(!c.isOpen());
        QVERIFY(c.database() == nullptr);
    }

    void openLoadsEverything() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        {
            auto d = db::Database::open(path);
            d->execute(
                QStringLiteral("insert into CLIENTES (numero,nome) values (1,'ANA'),(2,'BIA')"));
        }
        Recorder r;
        db::Connection c(r);
        // A window's record set, opened when the window loads, is dropped before the database
        // closes; a holder destroyed first is never called.
        std::unique_ptr<db::Recordset> held;
        QStringList drops;
        QObject holder;
        // This holder is destroyed at once (the gone.reset() call), so its closing callback must
        // never run; drops never holds "gone".
        auto gone = std::make_unique<QObject>();
        c.onClosing(&holder, [&] {
            drops << QStringLiteral("holder");
            // The closing callback runs while the database is still attached to the connection.
            QVERIFY(c.database() != nullptr);
            held.reset();
        });
        c.onClosing(gone.get(), [&] { drops << QStringLiteral("gone"); });
        gone.reset();
        int loaded = 0;
        // onLoaded runs after each successful open. It opens CLIENTES by its lower-case name as a
        // dynaset, and the test expects that to succeed.
        c.onLoaded = [&] {
            ++loaded;
            held =
                c.database()->openRecordset(QStringLiteral("clientes"), db::RecordsetType::Dynaset);
        };
        QVERIFY(c.Abre_Banco(path));
        QVERIFY(r.messages.isEmpty());  // a new database needs no upgrade
        QCOMPARE(loaded, 1);
        QVERIFY(c.isOpen());
        QCOMPARE(c.path(), path);
        // Two rows were inserted before the open, so the connection starts with a person count of
        // 2.
        QCOMPARE(c.personCount(), 2);
        QCOMPARE(held->recordCount(), 2);
        QVERIFY(held->updatable());
        QVERIFY(drops.isEmpty());
        // raisePersonCount only ever raises the count: 1 leaves it at 2, and 5 moves it to 5.
        c.raisePersonCount(1);
        QCOMPARE(c.personCount(), 2);
        c.raisePersonCount(5);
        QCOMPARE(c.personCount(), 5);
        // Opening another database drops what was held of the first before it goes.
        QVERIFY(c.Abre_Banco(path));
        QCOMPARE(drops, QStringList{QStringLiteral("holder")});
        QCOMPARE(loaded, 2);
        QVERIFY(held);
        QCOMPARE(held->recordCount(), 2);
        // Closing fires the callback again, giving drops {"holder", "holder"}, and held ends
        // empty.
        c.Fecha_Banco();
        QVERIFY(!c.isOpen());
        QCOMPARE(drops.size(), 2);
        QVERIFY(!held);
        // A second close, with nothing open, fires no callbacks.
        c.Fecha_Banco();  // closing twice is harmless
        QCOMPARE(drops.size(), 2);
    }

    void emptyDatabaseOpensAtItsEnd() {
        QTemporaryDir dir;
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(newDatabase(dir)));
        // A database with no people gives a person count of 0.
        QCOMPARE(c.personCount(), 0);
    }

    void engineErrorsReachTheCallerWithNothingOpen() {
        QTemporaryDir dir;
        const QString good = newDatabase(dir);
        const QString other = dir.filePath(QStringLiteral("senha.dbk"));
        {
            // This file is created under a different password through the ";pwd=" connect string,
            // and the good database's key cannot open it.
            auto d = db::Database::create(other, QStringLiteral(";pwd=outra"));
            d->createTable(db::schemaTables()[3]);
        }
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(good));
        // The engine error propagates as a db::Error rather than a false return or a message. The
        // open that was current beforehand is closed anyway.
        QVERIFY_THROWS_EXCEPTION(db::Error, c.Abre_Banco(other));
        QVERIFY(!c.isOpen());
        QVERIFY(c.database() == nullptr);
        QVERIFY(r.messages.isEmpty());
    }

    void oldFormatIsUpgradedOnce() {
        QTemporaryDir dir;
        const QString path = oldFormat(dir);
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(path));
        // Opening the older layout reports exactly one upgrade message.
        QCOMPARE(r.messages, QStringList{"Banco de dados atualizado para nova versão."});
        QVERIFY(db::Connection::Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("status"),
                                          *c.database()));
        const QStringList fields = [&] {
            QStringList out;
            for (const db::Field& f : c.database()->tableDef(QStringLiteral("CLIENTES")).fields)
                out << f.name;
            return out;
        }();
        // The three fields the upgrade adds come last, in this order.
        QCOMPARE(fields.mid(fields.size() - 3),
                 (QStringList{"nome_sem_acento", "status", "dominio"}));
        // The derived values are checked row by row. Accents are removed, but Ñ stays and the
        // apostrophe comes out as ´. The domain is the text after '@', a null source gives an
        // empty value, and status stays Null (shown as '-').
        QCOMPARE(fixture::rows(*c.database(),
                               QStringLiteral("select numero,nome_sem_acento,dominio,status from "
                                              "CLIENTES order by numero")),
                 (QStringList{"1|JOAO D´AVILA MULLER|Exemplo.com.BR|-", "2|ÑANDU||-", "3||y|-"}));
        QCOMPARE(c.personCount(), 3);
        // After a close and reopen no message appears, so the upgrade happens only once.
        c.Fecha_Banco();
        r.messages.clear();
        QVERIFY(c.Abre_Banco(path));
        QVERIFY(r.messages.isEmpty());
    }

    void temCampoComparesExactly() {
        QTemporaryDir dir;
        auto d = db::Database::open(newDatabase(dir));
        // Tem_Campo needs the field's exact case and looks only in the named table: "Dominio" and
        // GRUPOS both give false.
        QVERIFY(
            db::Connection::Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("dominio"), *d));
        QVERIFY(
            !db::Connection::Tem_Campo(QStringLiteral("CLIENTES"), QStringLiteral("Dominio"), *d));
        QVERIFY(
            !db::Connection::Tem_Campo(QStringLiteral("GRUPOS"), QStringLiteral("dominio"), *d));
    }

    void corrigeDadosFillsOnlyWhatIsMissing() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        {
            auto d = db::Database::open(path);
            // Row 1 is already complete. Row 2 has an empty nome_sem_acento and a null dominio.
            // Row 3 keeps a hand-set nome_sem_acento, and row 4 has a null one and a dominio that
            // does not match its email.
            d->execute(QStringLiteral(
                "insert into CLIENTES (numero,nome,nome_sem_acento,email,dominio) values "
                "(1,'JOSÉ','JOSE','a@b.com','b.com'),(2,'CONCEIÇÃO','','c@d.com',null),"
                "(3,'ÁLVARO','MANTIDO','e@f.com','f.com'),(4,'ÍRIS',null,'g@h.com','antigo')"));
        }
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(path));
        // Clears the busy calls made while opening, so only Corrige_Dados's own on/off pair is
        // checked.
        r.busyCalls.clear();
        c.Corrige_Dados();
        // Row 2 gets CONCEICAO and d.com, and row 3's MANTIDO survives. Row 4 gets both IRIS and
        // h.com, so 'antigo' is replaced.
        QCOMPARE(fixture::rows(*c.database(),
                               QStringLiteral(
                                   "select nome_sem_acento,dominio from CLIENTES order by numero")),
                 (QStringList{"JOSE|b.com", "CONCEICAO|d.com", "MANTIDO|f.com", "IRIS|h.com"}));
        QCOMPARE(r.busyCalls, (QList<bool>{true, false}));
        QVERIFY(r.messages.isEmpty());
    }

    // Another SQLCipher tool with the password reads the file whole, finds nothing wrong with
    // it, and cannot write indexed text it would put out of order.
    void standardToolCannotCorruptANewFile() {
        QTemporaryDir dir;
        const QString path = peopleDatabase(dir);
        // The digest is taken first so the final comparison shows the other tool wrote nothing,
        // not even through the insert it attempted.
        const QByteArray before = digest(path);
        {
            standard::Connection other(path);
            for (const QString& t : kTables) {
                other.run(QStringLiteral("SELECT * FROM %1").arg(t));
                QVERIFY2(other.ok(), qPrintable(t + QLatin1Char(' ') + other.error()));
            }
            QCOMPARE(other.run(QStringLiteral("SELECT count(*) FROM CLIENTES")),
                     QStringList{"600"});
            // The tool's integrity check passes, or it fails only because the tool lacks the
            // collation the indexed column uses. In neither case may it report missing index
            // entries.
            const QStringList check = other.run(QStringLiteral("PRAGMA integrity_check"));
            if (other.ok())
                QCOMPARE(check, QStringList{"ok"});
            else
                QCOMPARE(other.error(), QStringLiteral("no such collation sequence: TELMORA_PT"));
            QVERIFY(!check.join(' ').contains(QLatin1String("missing")));
            // The insert into the indexed nome column must fail on the missing collation, so the
            // tool cannot add entries in its own order.
            other.run(
                QStringLiteral("INSERT INTO CLIENTES (numero, nome) VALUES (9999, 'ÉDSON TESTE')"));
            QVERIFY(!other.ok());
            QVERIFY2(other.error().contains(QLatin1String("no such collation sequence")),
                     qPrintable(other.error()));
        }
        QCOMPARE(digest(path), before);
        auto ours = db::Database::open(path);
        // Read back with our own collation, the file is intact, in the current form, and without
        // the older collation.
        QCOMPARE(ours->integrityCheck(), QStringList{"ok"});
        QCOMPARE(ours->fileForm(), db::Database::kFileForm);
        QVERIFY(!ours->hasOldCollation());
    }

    // A file of the older form, written to by another tool in its own order, is renamed and
    // reindexed once at open: the row the tool wrote is found again by its name.
    void oldFormIsRenamedOnceAtOpen() {
        QTemporaryDir dir;
        const QString path = peopleDatabase(dir);
        // Converts the file to the older form. formOf's string is checked before and after the
        // rename.
        QVERIFY(standard::toOldForm(path));
        QCOMPARE(standard::formOf(path), QStringLiteral("1|17|0"));
        {
            standard::Connection other(path);
            // In the older form, the tool's own integrity check already reports rows missing from
            // an index, and the tool's insert succeeds.
            QVERIFY(other.run(QStringLiteral("PRAGMA integrity_check"))
                        .join(' ')
                        .contains(QLatin1String("missing from index")));  // the fault itself
            other.run(
                QStringLiteral("INSERT INTO CLIENTES (numero, nome) VALUES (9999, 'ÉDSON TESTE')"));
            QVERIFY2(other.ok(), qPrintable(other.error()));
        }
        {
            // A bare Database::open renames nothing: the file stays in form 1, and our own check
            // also finds the tool's row out of order.
            auto d = db::Database::open(path);
            QVERIFY(d->hasOldCollation());
            QCOMPARE(d->fileForm(), 1);
            // The row the tool wrote is out of order for us.
            QVERIFY(d->integrityCheck().join(' ').contains(QLatin1String("missing from index")));
        }
        Recorder r;
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(path));
        QVERIFY(r.messages.isEmpty());
        QVERIFY(!r.steps.isEmpty());
        // Progress counts from 0/N up to N/N, so N+1 steps are recorded. For example, eight
        // entries must end with "7/7".
        QCOMPARE(r.steps.last(), QStringLiteral("Atualizando os índices do banco de dados... "
                                                "%1/%1")
                                     .arg(r.steps.size() - 1));
        db::Database& d = *c.database();
        QCOMPARE(d.fileForm(), db::Database::kFileForm);
        QVERIFY(!d.hasOldCollation());
        QCOMPARE(d.integrityCheck(), QStringList{"ok"});
        QCOMPARE(fixture::rows(
                     d, QStringLiteral("select numero from CLIENTES where nome='ÉDSON TESTE'")),
                 QStringList{"9999"});
        // 50 rows of ÁLVARO and 50 of álvaro match, 100 in all, so this like-match ignores case.
        QCOMPARE(fixture::rows(
                     d, QStringLiteral("select count(*) from CLIENTES where nome like 'álvaro*'")),
                 QStringList{"100"});
        // The 600 original rows plus the row the tool wrote make 601.
        QCOMPARE(fixture::rows(d, QStringLiteral("select count(*) from clientes")),
                 QStringList{"601"});
        c.Fecha_Banco();
        QCOMPARE(standard::formOf(path), QStringLiteral("2|0|17"));

        // Once: the next open has nothing to do.
        r.steps.clear();
        QVERIFY(c.Abre_Banco(path));
        QVERIFY(r.steps.isEmpty());
        QVERIFY(r.messages.isEmpty());
    }

    // A file that cannot be written now keeps working in its older form, quietly.
    void oldFormInAReadOnlyFolderStillOpens() {
        QTemporaryDir dir;
        const QString path = peopleDatabase(dir);
        QVERIFY(standard::toOldForm(path));
        const QByteArray before = digest(path);
        // The folder is made read-only and the open runs through unprivileged::run. Its outcome is
        // packed into one string so it can be compared outside.
        unprivileged::makeFolderReadOnly(dir.path());
        const QString got = unprivileged::run([&] {
            Recorder r;
            db::Connection c(r);
            if (!c.Abre_Banco(path)) return QStringLiteral("!refused");
            return QStringLiteral("%1|%2|%3")
                .arg(r.messages.join(' '))
                .arg(c.personCount())
                .arg(fixture::rows(
                         *c.database(),
                         QStringLiteral("select count(*) from CLIENTES where nome='josé 10'"))
                         .join(' '));
        });
        // The folder is made writable again before any comparison, so a failing compare still
        // leaves the temporary directory removable.
        unprivileged::makeFolderWritable(dir.path());
        // Expects no messages, a person count of 600, and the row "josé 10" found. The file's
        // bytes and older form must be unchanged.
        QCOMPARE(got, QStringLiteral("|600|1"));
        QCOMPARE(digest(path), before);
        QCOMPARE(standard::formOf(path), QStringLiteral("1|17|0"));
    }

    // Until a file is renamed (read-only, locked), our statements still reach its indexes over
    // text, and a typed text that reads like a collation stays as typed.
    void oldFormNotYetRenamedStillUsesItsIndexes_data() {
        QTest::addColumn<bool>("oldForm");
        QTest::newRow("older form") << true;
        QTest::newRow("current form") << false;
    }
    void oldFormNotYetRenamedStillUsesItsIndexes() {
        QFETCH(bool, oldForm);
        QTemporaryDir dir;
        const QString path = peopleDatabase(dir);
        if (oldForm) QVERIFY(standard::toOldForm(path));
        auto d = db::Database::open(path);
        QCOMPARE(d->hasOldCollation(), oldForm);
        // In both forms, the equality lookup on nome must use the CLIENTES.ind1 index.
        const QString plan =
            d->queryPlan(QStringLiteral("select numero from CLIENTES where nome='josé 10'"))
                .join(' ');
        QVERIFY2(plan.contains(QLatin1String("INDEX CLIENTES.ind1")), qPrintable(plan));
        // The typed text contains a quote, a collate clause and a comment marker. Quoted through
        // sqlText, it is stored and matched literally, and is read back exactly as typed.
        const QString typed = QStringLiteral("A' COLLATE TELMORA_PT --");
        d->execute(QStringLiteral("insert into CLIENTES (numero, nome) values (700, %1)")
                       .arg(db::sqlText(typed)));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select nome from CLIENTES where nome = ") +
                                       db::sqlText(typed)),
                 QStringList{typed});
        // 'JOSÉ 10' finds the single stored row "josé 10", so equality on nome ignores case.
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from CLIENTES where nome = "
                                                  "'JOSÉ 10'")),
                 QStringList{"1"});
        QCOMPARE(d->integrityCheck(), QStringList{"ok"});
    }

    // A file of ours that lacks some of its tables was cut short while being made.
    void fileMissingTablesIsRefusedAsDamaged_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<bool>("refused");
        // Files marked with form 1 or the current form are refused as damaged. A user_version of 0
        // counts as made by another tool and opens.
        QTest::newRow("older form") << 1 << true;
        QTest::newRow("current form") << db::Database::kFileForm << true;
        QTest::newRow("made by another tool") << 0 << false;
    }
    void fileMissingTablesIsRefusedAsDamaged() {
        QFETCH(int, form);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cortado.dbk"));
        {
            auto d = db::Database::create(path);
            // Creates only the first 13 tables, so the last seven are missing. The error message
            // lists them in schema order.
            for (const db::TableDef& t : db::schemaTables().mid(0, 13)) d->createTable(t);
            // PARAMETROS exists and has a row, so the file gets past the validity check and
            // reaches the table check.
            d->execute(QStringLiteral("insert into PARAMETROS (campo1) values ('x')"));
        }
        {
            standard::Connection other(path);
            // The form is written as user_version through the other tool.
            other.run(QStringLiteral("PRAGMA user_version = %1").arg(form));
            QVERIFY(other.ok());
        }
        Recorder r;
        db::Connection c(r);
        if (refused) {
            try {
                c.Abre_Banco(path);
                QFAIL("opened");
            } catch (const db::Error& e) {
                QCOMPARE(e.kind(), db::ErrorKind::Damaged);
                QCOMPARE(e.description(),
                         QStringLiteral("O banco de dados está danificado (faltam as tabelas "
                                        "AGENDA, TIPO_PAGAMENTO, TELAS_USUARIO, TELAS_MENU, "
                                        "RECIBOS, ACESSOS, FECHAMENTO)."));
            }
            QVERIFY(!c.isOpen());
        } else {
            QVERIFY(c.Abre_Banco(path));
        }
        // Damage is reported only through the exception, never as a feedback message.
        QVERIFY(r.messages.isEmpty());
    }

    void parametersAndChoosers() {
        QTemporaryDir dir;
        const QString path = newDatabase(dir);
        auto d = db::Database::open(path);
        db::DbParameters p = db::loadParameters(*d);
        QVERIFY(p.hasRow);
        QCOMPARE(p.labels.size(), 12);
        // labelIsSet separates an empty label from a Null one, and a new database holds empty
        // texts.
        QVERIFY(p.labelIsSet[0]);  // a new database holds empty texts, not Null
        d->execute(QStringLiteral(
            "update PARAMETROS set campo1='Profissão', campo2=null, cidade='RECIFE', "
            "estado='PE', grupo=2, tipo_ocorrencia=3"));
        p = db::loadParameters(*d);
        QCOMPARE(p.labels[0], QStringLiteral("Profissão"));
        // A Null campo2 gives an unset flag and an empty label. pais was never set and also reads
        // as empty.
        QVERIFY(!p.labelIsSet[1]);
        QCOMPARE(p.labels[1], QString());
        QCOMPARE(p.cidade, QStringLiteral("RECIFE"));
        QCOMPARE(p.pais, QString());
        QCOMPARE(p.grupo, 2);
        QCOMPARE(p.tipoOcorrencia, 3);
        // With no PARAMETROS row, hasRow is false and grupo falls back to 0.
        d->execute(QStringLiteral("delete * from PARAMETROS"));
        p = db::loadParameters(*d);
        QVERIFY(!p.hasRow);
        QCOMPARE(p.grupo, 0);

        // Group 2 gets situacao 'd', and group 5 has a null name. Both are left out of the
        // chooser.
        d->execute(QStringLiteral("update GRUPOS set situacao='d' where numero=2"));
        d->execute(QStringLiteral(
            "insert into GRUPOS (numero,nome,situacao) values (4,'ÁRBITROS',' '),(5,null,' ')"));
        // The choices are sorted by name with accents ignored, so ÁRBITROS comes before CLIENTES.
        QCOMPARE(db::groupChoices(*d),
                 (QList<db::ChooserItem>{{"ÁRBITROS", 4}, {"CLIENTES", 1}, {"FUNCIONÁRIOS", 3}}));
        QCOMPARE(db::streetTypeChoices(*d).size(), 12);
        QCOMPARE(db::streetTypeChoices(*d).first(), (db::ChooserItem{"Av.", 1}));
        d->execute(QStringLiteral(
            "insert into TIPO_OCORRENCIA (numero_tipo,descricao_tipo,situacao) values "
            "(2,'VISITA',' '),(1,'ANTIGA','d'),(3,'LIGAÇÃO',' ')"));
        // 'ANTIGA' is marked 'd' and left out. VISITA (2) comes before LIGAÇÃO (3), so the order
        // follows the number, not the name.
        QCOMPARE(db::occurrenceTypeChoices(*d),
                 (QList<db::ChooserItem>{{"VISITA", 2}, {"LIGAÇÃO", 3}}));
    }
};

// Generates a main() without a GUI application. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
