// The command-line companion, run as users run it.
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <random>

#include "db/address.h"
#include "db/connection.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "db/tests/standard_connection.h"

namespace {
struct Run {
    int code;
    QString out, err;
};
Run run(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TELMORA_DB_BIN), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { messages << text; }
    QStringList messages;
};
}  // namespace

class TstTelmoraDb : public QObject {
    Q_OBJECT
  private slots:
    void novaThenSql() {
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("n.dbk"));
        QCOMPARE(run({QStringLiteral("nova"), f}).code, 0);
        Run r = run({QStringLiteral("sql"), f,
                     QStringLiteral("select numero, nome from GRUPOS order by nome")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("numero\tnome\n2\tALUNOS\n1\tCLIENTES\n3\tFUNCIONÁRIOS\n"));
        r = run({QStringLiteral("sql"), f,
                 QStringLiteral(
                     "insert into CLIENTES (numero,nome,dtnascimento,dtcadastro,email) values "
                     "(1,'D''ÁVILA',#3/5/2009#,#3/5/2009 14:30:00#,'')")});
        QCOMPARE(r.out, QStringLiteral("1\n"));
        r = run({QStringLiteral("sql"), f,
                 QStringLiteral("select nome, dtnascimento, dtcadastro, email, cep from CLIENTES "
                                "where nome='d''ávila'")});
        QCOMPARE(r.out, QStringLiteral("nome\tdtnascimento\tdtcadastro\temail\tcep\n"
                                       "D'ÁVILA\t05/03/2009\t05/03/2009 14:30:00\t\t\n"));
        r = run({QStringLiteral("sql"), f,
                 QStringLiteral("delete * from LOGRADOUROS where numero > 10")});
        QCOMPARE(r.out, QStringLiteral("2\n"));
    }

    void errorsGoToStandardErrorInPortuguese_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file")
            << QStringList{"sql", "@/nada.dbk", "select 1"} << "Não foi possível encontrar";
        QTest::newRow("bad sql") << QStringList{"sql", "@/n.dbk", "select * frm X"}
                                 << "Erro de sintaxe";
        QTest::newRow("existing file")
            << QStringList{"nova", "@/n.dbk"} << "Já existe Banco de Dados";
        QTest::newRow("bad count")
            << QStringList{"demo", "@/d.dbk", "muitos"} << "Número de pessoas inválido";
        QTest::newRow("unknown command") << QStringList{"apagar", "@/n.dbk"} << "Uso:";
        QTest::newRow("empty name") << QStringList{"nova", ""} << "Informe o nome do arquivo";
        QTest::newRow("blank name") << QStringList{"nova", "  "} << "Informe o nome do arquivo";
        QTest::newRow("rekey") << QStringList{"sql", "@/n.dbk", "PRAGMA rekey='x'"}
                               << "não podem ser alteradas";
        QTest::newRow("rekey with junk after")
            << QStringList{"sql", "@/n.dbk", "pragma main.rekey = 'x' #1/1/2000#"}
            << "não podem ser alteradas";
        QTest::newRow("key") << QStringList{"sql", "@/n.dbk", "PRAGMA key='x'"}
                             << "não podem ser alteradas";
        QTest::newRow("cipher setting")
            << QStringList{"sql", "@/n.dbk", "PRAGMA cipher_page_size=4096"}
            << "não podem ser alteradas";
        // Shapes that walk around a look at the text; the engine refuses them as it reads them.
        QTest::newRow("explain") << QStringList{"sql", "@/n.dbk", "EXPLAIN PRAGMA rekey='x'"}
                                 << "não podem ser alteradas";
        QTest::newRow("after a semicolon")
            << QStringList{"sql", "@/n.dbk", ";PRAGMA rekey='x'"} << "não podem ser alteradas";
        QTest::newRow("comments before and inside")
            << QStringList{"sql", "@/n.dbk", "/* a */ -- b\n PRAGMA /* c */ rekey = 'x'"}
            << "não podem ser alteradas";
        QTest::newRow("mixed case")
            << QStringList{"sql", "@/n.dbk", "PrAgMa ReKeY='x'"} << "não podem ser alteradas";
        QTest::newRow("quoted name")
            << QStringList{"sql", "@/n.dbk", "PRAGMA \"rekey\"='x'"} << "não podem ser alteradas";
        QTest::newRow("quoted schema")
            << QStringList{"sql", "@/n.dbk", "PRAGMA \"main\".[rekey]='x'"}
            << "não podem ser alteradas";
        QTest::newRow("cipher_ pragma")
            << QStringList{"sql", "@/n.dbk", "PRAGMA cipher_use_hmac=OFF"}
            << "não podem ser alteradas";
        QTest::newRow("the cipher's export")
            << QStringList{"sql", "@/n.dbk", "select sqlcipher_export('main')"}
            << "não podem ser alteradas";
        QTest::newRow("with, then a pragma")
            << QStringList{"sql", "@/n.dbk",
                           "WITH x AS (select 1) select * from x; PRAGMA rekey='x'"}
            << "após o final";
        QTest::newRow("an extension")
            << QStringList{"sql", "@/n.dbk", "select load_extension('x')"} << "não é permitida";
        QTest::newRow("text too long")
            << QStringList{"sql", "@/n.dbk", "update GRUPOS set situacao='xx'"} << "pequeno demais";
    }
    void errorsGoToStandardErrorInPortuguese() {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QCOMPARE(run({QStringLiteral("nova"), dir.filePath(QStringLiteral("n.dbk"))}).code, 0);
        for (QString& a : args) a.replace(QLatin1Char('@'), dir.path());
        const QByteArray before = digest(dir.filePath(QStringLiteral("n.dbk")));
        const Run r = run(args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(expected), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("d.dbk"))));
        // Nothing failed half-way: the file is as it was and opens with its password.
        QCOMPARE(digest(dir.filePath(QStringLiteral("n.dbk"))), before);
        const Run after = run({QStringLiteral("sql"), dir.filePath(QStringLiteral("n.dbk")),
                               QStringLiteral("select count(*) from GRUPOS")});
        QCOMPARE(after.code, 0);
        QVERIFY2(after.out.endsWith(QLatin1String("\n3\n")), qPrintable(after.out));
    }

    // What the engine takes for an empty database is no registry: verifica says so.
    void verificaRefusesWhatIsNoRegistry() {
        QTemporaryDir dir;
        const QString empty = dir.filePath(QStringLiteral("vazio.dbk"));
        QFile f(empty);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Run r = run({QStringLiteral("verifica"), empty});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("está vazio")), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Encrypted with the registry's password, sound, but with no table of ours.
        const QString other = dir.filePath(QStringLiteral("outro.dbk"));
        {
            auto d = db::Database::create(other);
            db::TableDef t;
            t.name = QStringLiteral("COISAS");
            t.fields << db::Field{QStringLiteral("nome"), db::Text, 10};
            d->createTable(t);
        }
        r = run({QStringLiteral("verifica"), other});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("não é um banco de dados do Telmora")),
                 qPrintable(r.err));
        const QString good = dir.filePath(QStringLiteral("n.dbk"));
        QCOMPARE(run({QStringLiteral("nova"), good}).code, 0);
        r = run({QStringLiteral("verifica"), good});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("ok\n"));
    }

    // However a password is given with a server's address, no message shows it: neither the
    // address as shown, nor the name it is kept under, nor the companion's messages when the
    // server cannot be reached.
    void passwordsNeverShown_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("secret");
        const QString base = QStringLiteral("127.0.0.1:1/clube");
        QTest::newRow("user information") << "postgresql://secretaria:segredo@" + base << "segredo";
        QTest::newRow("query parameter") << "postgresql://secretaria@" + base + "?password=segredo"
                                         << "segredo";
        QTest::newRow("parameter among others, any case")
            << "postgresql://secretaria@" + base + "?sslmode=disable&PassWord=segredo&x=1"
            << "segredo";
        QTest::newRow("parameter name encoded")
            << "postgres://secretaria@" + base + "?%70assword=segredo"
            << "segredo";
        QTest::newRow("the key's password")
            << "postgresql://secretaria@" + base + "?sslpassword=segredo"
            << "segredo";
        QTest::newRow("a slash in it") << "postgresql://secretaria:seg/redo@" + base << "redo";
        QTest::newRow("an at sign in it") << "postgresql://secretaria:seg@redo@" + base << "seg";
        QTest::newRow("encoded") << "postgresql://secretaria:seg%2Fredo@" + base << "redo";
        QTest::newRow("no user") << "postgresql://:segredo@" + base << "segredo";
    }
    void passwordsNeverShown() {
        QFETCH(QString, address);
        QFETCH(QString, secret);
        QVERIFY2(!db::shownLocation(address).contains(secret),
                 qPrintable(db::shownLocation(address)));
        QVERIFY2(!db::serverKey(address).contains(secret), qPrintable(db::serverKey(address)));
        QVERIFY(db::shownLocation(address).contains(QLatin1String("clube")));
        try {
            db::Database::open(address);
            QFAIL("a closed port answered");
        } catch (const db::Error& e) {
            QVERIFY2(!e.description().contains(secret), qPrintable(e.description()));
        }
        for (const QStringList& args :
             {QStringList{QStringLiteral("verifica"), address},
              QStringList{QStringLiteral("conta"), address, QStringLiteral("CLIENTES")}}) {
            const Run r = run(args);
            QCOMPARE(r.code, 1);
            QVERIFY2(!r.err.isEmpty() && !r.err.contains(secret) && !r.out.contains(secret),
                     qPrintable(r.err));
        }
    }

    // Statements whose main part follows common tables are read as what they are.
    void withStatements() {
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("n.dbk"));
        QCOMPARE(run({QStringLiteral("nova"), f}).code, 0);
        Run r = run({QStringLiteral("sql"), f,
                     QStringLiteral("WITH g AS (select numero, nome from GRUPOS where numero<3) "
                                    "select nome from g order by nome")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("nome\nALUNOS\nCLIENTES\n"));
        r = run({QStringLiteral("sql"), f,
                 QStringLiteral("WITH g AS (select numero from GRUPOS where numero=3) update "
                                "GRUPOS as x set x.situacao='I' where x.numero in (select numero "
                                "from g)")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("1\n"));
    }

    // Killed at any moment, "nova" leaves either no file of that name or a whole database.
    void novaKilledHalfWayLeavesNoPartialFile() {
        QTemporaryDir dir;
        QElapsedTimer full;
        full.start();
        QCOMPARE(run({QStringLiteral("nova"), dir.filePath(QStringLiteral("inteira.dbk"))}).code,
                 0);
        const int span = int(full.elapsed() * 13 / 10) + 1;  // kills land all through a run
        std::mt19937 rng(11);
        int whole = 0, none = 0;
        for (int i = 0; i < 12; ++i) {
            const QString f = dir.filePath(QStringLiteral("k%1.dbk").arg(i));
            QProcess p;
            p.start(QStringLiteral(TELMORA_DB_BIN), {QStringLiteral("nova"), f});
            QVERIFY(p.waitForStarted());
            QTest::qSleep(int(rng() % unsigned(span)));
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
            if (!QFile::exists(f)) {
                ++none;
                continue;
            }
            ++whole;
            Quiet q;
            db::Connection c(q);
            QVERIFY(c.Abre_Banco(f));
            QCOMPARE(c.database()->tableNames().size(), 20);
            QCOMPARE(c.database()->integrityCheck(), QStringList{"ok"});
        }
        QVERIFY(none > 0);
        // A run that is not stopped puts its file in place and removes what a cut run left.
        const QString last = dir.filePath(QStringLiteral("k0.dbk"));
        QFile::remove(last);
        QCOMPARE(run({QStringLiteral("nova"), last}).code, 0);
        QVERIFY(!QFile::exists(last + QStringLiteral(".parcial")));
        qInfo("whole %d, none %d", whole, none);
    }

    // The collation's new name comes in one transaction: a run killed with SIGKILL part of the
    // way through leaves the older form or the new one, never a mix, and nothing damaged.
    void upgradeKilledHalfWayLeavesOldOrNewForm() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("antigo.dbk"));
        QCOMPARE(run({QStringLiteral("demo"), source, QStringLiteral("20000")}).code, 0);
        QVERIFY(standard::toOldForm(source));
        QCOMPARE(standard::formOf(source), QStringLiteral("1|17|0"));
        const QString oldForm = QStringLiteral("1|17|0"), newForm = QStringLiteral("2|0|17");
        std::mt19937 rng(7);
        int olds = 0, news = 0;
        for (int i = 0; i < 8; ++i) {
            const QString f = dir.filePath(QStringLiteral("c%1.dbk").arg(i));
            QVERIFY(QFile::copy(source, f));
            QProcess p;
            p.start(QStringLiteral(TELMORA_DB_BIN), {QStringLiteral("atualiza"), f});
            QVERIFY(p.waitForStarted());
            // Waits until the run is inside its transaction (it reports its first index done,
            // or later ones), then lets it go on a little.
            const int step = 1 + i % 3;
            QByteArray err;
            while (!err.contains(QStringLiteral("... %1/").arg(step).toUtf8()) &&
                   p.state() == QProcess::Running) {
                p.waitForReadyRead(50);
                err += p.readAllStandardError();
            }
            QTest::qSleep(int(rng() % 40));
            ::kill(pid_t(p.processId()), SIGKILL);
            p.waitForFinished();
            const QString form = standard::formOf(f);
            QVERIFY2(form == oldForm || form == newForm, qPrintable(form));
            (form == oldForm ? olds : news)++;
            auto d = db::Database::open(f);
            QCOMPARE(d->integrityCheck(), QStringList{"ok"});
            auto count = d->openRecordset(QStringLiteral("select count(*) from CLIENTES"),
                                          db::RecordsetType::Snapshot);
            QCOMPARE(count->value(0).toInt(), 20000);
        }
        qInfo("older form %d, new form %d", olds, news);
        QVERIFY(olds > 0);  // some runs were really cut inside the transaction
        // A run that finishes brings the file to the new form, checked by "verifica".
        const QString f = dir.filePath(QStringLiteral("c0.dbk"));
        QCOMPARE(run({QStringLiteral("atualiza"), f}).code, 0);
        QCOMPARE(standard::formOf(f), newForm);
        const Run check = run({QStringLiteral("verifica"), f});
        QCOMPARE(check.code, 0);
        QCOMPARE(check.out, QStringLiteral("ok\n"));
    }

    void demoMakesRealisticPeople() {
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("d.dbk"));
        QCOMPARE(run({QStringLiteral("demo"), f, QStringLiteral("2000")}).code, 0);
        QVERIFY(!QFile::exists(f + QStringLiteral(".parcial")));
        db::Database::repair(f);  // indexes built at the end are whole and in order
        auto d = db::Database::open(f);
        QCOMPARE(d->tableDef(QStringLiteral("CLIENTES")).indexes.size(), 1);
        auto one = [&](const QString& sql) {
            auto rs = d->openRecordset(sql, db::RecordsetType::Snapshot);
            return rs->value(0).toInt();
        };
        QCOMPARE(one(QStringLiteral("select count(*) from CLIENTES")), 2000);
        const int marked = one(QStringLiteral("select count(*) from CLIENTES where sel='S'"));
        QVERIFY2(marked > 120 && marked < 280, qPrintable(QString::number(marked)));
        QVERIFY(one(QStringLiteral("select count(*) from CLIENTES where nome <> nome_sem_acento")) >
                500);
        QVERIFY(one(QStringLiteral("select count(*) from (select nome from CLIENTES group by nome "
                                   "having count(*) > 1)")) > 0);
        QVERIFY(one(QStringLiteral(
                    "select count(*) from (select dominio from CLIENTES group by dominio)")) > 30);
        QCOMPARE(
            one(QStringLiteral("select count(*) from CLIENTES where dtnascimento < #1/1/1930# or "
                               "dtnascimento > #12/31/2010#")),
            0);
        QCOMPARE(
            one(QStringLiteral(
                "select count(*) from CLIENTES where numero not in (select numero_cliente from "
                "CLIENTES_GRUPOS)")),
            0);
        // Some people are in two groups, and nobody is in the same group twice.
        QVERIFY(one(QStringLiteral("select count(*) from CLIENTES_GRUPOS")) > 2100);
        QCOMPARE(one(QStringLiteral("select count(*) from (select numero_cliente, numero_grupo "
                                    "from CLIENTES_GRUPOS group by numero_cliente, numero_grupo "
                                    "having count(*) > 1)")),
                 0);
        QVERIFY(one(QStringLiteral("select count(*) from OCORRENCIAS")) > 100);
        QCOMPARE(
            one(QStringLiteral("select count(*) from CLIENTES where cep not like '#####-###'")), 0);
    }
};

QTEST_GUILESS_MAIN(TstTelmoraDb)
#include "tst_telmora_db.moc"
