// A registry database on a PostgreSQL server: creation with the same tables, types and sizes,
// the connection's errors, locks between two desks, and whole copies between a file and the
// server. Runs only against a server (TELMORA_DB_ENGINE=postgresql, TELMORA_PG_ADDRESS).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <csignal>

#include "db/address.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/tests/fixture.h"
#include "db/tests/server_password_role.h"
#include "db/transfer.h"

namespace {

class Recorder : public db::Feedback {
  public:
    void message(const QString& text) override { messages << text; }
    QStringList messages;
};

struct Run {
    int code;
    QString out, err;
};
Run tool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(TELMORA_DB_BIN), args);
    p.waitForFinished(300000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A loopback port that accepts connections and never says a word, like a server that hangs.
class SilentPort {
  public:
    SilentPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { close(fd_); }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

using server_test::kRolePassword;
using server_test::psql;

// The login the client library takes when neither the address nor PGUSER names one.
QString systemLogin() {
    if (!qEnvironmentVariableIsEmpty("PGUSER")) return qEnvironmentVariable("PGUSER");
    QProcess p;
    p.start(QStringLiteral("id"), {QStringLiteral("-un")});
    p.waitForFinished();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

const char* const kPeople[] = {"ÁLVARO",  "álvaro", "BRUNO", "ÇAPÉ",
                               "D'ÁVILA", "JOSÉ",   "josé",  "ZÉLIA"};

}  // namespace

class TstServer : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        if (!fixture::onServer())
            QSKIP("only against a server: run with TELMORA_DB_ENGINE=postgresql");
    }

    void newDatabaseHasEveryTableTypeAndSize() {
        QTemporaryDir dir;
        const QString address = fixture::location(dir, QStringLiteral("nova"));
        Recorder r;
        QVERIFY2(db::Cria_Banco(address, {QStringLiteral("Profissão")}, r),
                 qPrintable(r.messages.join(' ')));
        auto d = db::Database::open(address);
        QStringList expected;
        for (const db::TableDef& t : db::schemaTables()) expected << t.name;
        QCOMPARE(d->tableNames(), expected);
        // Every field with its type and size, every index, as the schema declares them.
        for (const db::TableDef& t : db::schemaTables()) {
            const db::TableDef got = d->tableDef(t.name);
            QCOMPARE(got.fields.size(), t.fields.size());
            for (int i = 0; i < t.fields.size(); ++i) {
                QCOMPARE(got.fields[i].name, t.fields[i].name);
                QCOMPARE(got.fields[i].type, t.fields[i].type);
                QCOMPARE(got.fields[i].size, t.fields[i].size);
            }
            QCOMPARE(got.indexes.size(), t.indexes.size());
            for (int i = 0; i < t.indexes.size(); ++i)
                QCOMPARE(got.indexes[i].fields, t.indexes[i].fields);
        }
        // Every index also carries the row id (people chosen by an indexed column come with
        // their ids from the index alone), and every function of the dialect may run in the
        // server's parallel workers.
        const QString name = address.section(QLatin1Char('/'), -1);
        QCOMPARE(psql(QStringLiteral("SELECT count(*) FROM pg_index x JOIN pg_class c ON c.oid = "
                                     "x.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                     "WHERE n.nspname = 'public' AND NOT x.indisprimary AND "
                                     "x.indnatts = x.indnkeyatts"),
                      name),
                 QStringLiteral("0"));
        // The people's table leaves room for changes of marks, which no index of ours holds.
        QCOMPARE(psql(QStringLiteral("SELECT array_to_string(reloptions, ',') FROM pg_class "
                                     "WHERE relname = 'clientes'"),
                      name),
                 QStringLiteral("fillfactor=80"));
        QCOMPARE(psql(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = "
                                     "'clientes' AND indexdef LIKE '%(sel)%'"),
                      name),
                 QStringLiteral("0"));
        QCOMPARE(psql(QStringLiteral("SELECT count(*) FROM pg_proc WHERE proname LIKE 'jet\\_%' "
                                     "AND proparallel <> 's'"),
                      name),
                 QStringLiteral("0"));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select nome from GRUPOS order by nome")),
                 (QStringList{"ALUNOS", "CLIENTES", "FUNCIONÁRIOS"}));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select campo1 from PARAMETROS")),
                 QStringList{"Profissão"});
        // Creating it again is refused and leaves it as it was.
        Recorder again;
        QVERIFY(!db::Cria_Banco(address, {}, again));
        QVERIFY2(again.messages.join(' ').contains(QStringLiteral("já existe")),
                 qPrintable(again.messages.join(' ')));
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from LOGRADOUROS")),
                 QStringList{"12"});
    }

    void theProgramsConnectionOpensIt() {
        QTemporaryDir dir;
        const QString address = fixture::location(dir, QStringLiteral("aberta"));
        Recorder r;
        QVERIFY(db::Cria_Banco(address, {}, r));
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(address));
        QVERIFY(c.isOpen());
        QCOMPARE(c.personCount(), 0);
        QCOMPARE(db::groupChoices(*c.database()).size(), 3);
        QVERIFY(r.messages.isEmpty());
        c.Fecha_Banco();
    }

    // A server that refuses, or that takes the connection and never answers, is a Portuguese
    // message after a few seconds, never a hang; so is a database that is not there.
    void unreachableServerSaysSo_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nobody listening") << "refused"
                                          << "recusou a conexão";
        QTest::newRow("silent server") << "silent"
                                       << "não respondeu a tempo";
        QTest::newRow("no such database") << "missing"
                                          << "não existe no servidor";
    }
    void unreachableServerSaysSo() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        QString address;
        std::unique_ptr<SilentPort> silent;
        if (kind == QLatin1String("refused")) {
            SilentPort closed;  // a free port, closed again before the attempt
            address = QStringLiteral("postgresql://postgres@127.0.0.1:%1/x").arg(closed.port());
        } else if (kind == QLatin1String("silent")) {
            silent = std::make_unique<SilentPort>();
            address = QStringLiteral("postgresql://postgres@127.0.0.1:%1/x").arg(silent->port());
        } else {
            address = qEnvironmentVariable("TELMORA_PG_ADDRESS") + QStringLiteral("/nao_ha");
        }
        try {
            db::Database::open(address);
            QFAIL("opened");
        } catch (const db::Error& e) {
            QVERIFY2(e.description().contains(expected), qPrintable(e.description()));
            QVERIFY2(e.description().startsWith(QStringLiteral("Não foi possível conectar")),
                     qPrintable(e.description()));
            QCOMPARE(e.kind(), db::ErrorKind::Io);
        }
    }

    // A server that wants a password: without one, or with a wrong one, the failure is its own
    // kind (the program asks the user), the password never shows in the description; with the
    // right one carried by the address, the database is created and opened, and every connection
    // opened from the open database's address (a thread's, a listener's) finds it. Nothing
    // remembers it elsewhere: an address read again from its text has none.
    void serverPasswordIsAskedFor() {
        qputenv("PGPASSFILE", "/nonexistent");  // no password from the user's own file
        qunsetenv("PGPASSWORD");
        const QString address = server_test::passwordDatabase("senha");
        auto refusedWith = [&](const QString& password, const QString& why) {
            db::Address at = db::Address::of(address);
            at.setPassword(password);
            QElapsedTimer clock;
            clock.start();
            try {
                db::Database::open(at);
                QFAIL("opened");
            } catch (const db::Error& e) {
                QCOMPARE(e.kind(), db::ErrorKind::Password);
                QVERIFY2(e.description().contains(why), qPrintable(e.description()));
                if (!password.isEmpty())
                    QVERIFY2(!e.description().contains(password), qPrintable(e.description()));
            }
            QVERIFY(clock.elapsed() < 5000);
        };
        refusedWith(QString(), QStringLiteral("o servidor pede uma senha"));
        refusedWith(QStringLiteral("errada'; drop"), QStringLiteral("usuário ou senha incorretos"));
        // A password written into the address is taken out of its text and carried beside it.
        {
            QUrl wrong(address);
            wrong.setPassword(QStringLiteral("outra"));
            const db::Address read = db::Address::of(wrong.toString());
            QCOMPARE(read.text(), address);
            QCOMPARE(read.password(), QStringLiteral("outra"));
            QVERIFY_THROWS_EXCEPTION(db::Error, db::Database::open(read));
        }
        db::Address right = db::Address::of(address);
        right.setPassword(kRolePassword);
        Recorder r;
        QVERIFY2(db::Cria_Banco(right, {}, r), qPrintable(r.messages.join(' ')));
        db::Connection c(r);
        QVERIFY(c.Abre_Banco(right));
        QCOMPARE(c.path(), address);  // the program's address stays without the password
        QCOMPARE(c.address().password(), kRolePassword);
        auto other = db::Database::open(c.database()->address());
        QCOMPARE(fixture::rows(*other, QStringLiteral("select count(*) from GRUPOS")),
                 QStringList{"3"});
        // Another database of the same server, reached the same way.
        QCOMPARE(c.address().withDatabase(QStringLiteral("outro")).password(), kRolePassword);
        c.Fecha_Banco();
        other.reset();
        // The same address read again from its text knows no password.
        refusedWith(QString(), QStringLiteral("o servidor pede uma senha"));
        psql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                 .arg(QUrl(address).path().mid(1)));
    }

    // The name a server password is known by: the same whatever password the address carries,
    // with the login the client library would use when the address names none.
    void serverKeyOfAnAddress_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "postgresql://ana@srv:5432/reg"
                               << "postgresql://ana@srv:5432/reg";
        QTest::newRow("password in it") << " postgresql://ana:x%3By@srv:5432/reg "
                                        << "postgresql://ana@srv:5432/reg";
        QTest::newRow("no login") << "postgresql://srv/reg"
                                  << "postgresql://" + systemLogin() + "@srv/reg";
        QTest::newRow("a file") << "/dados/Telmora.dbk"
                                << "";
    }
    void serverKeyOfAnAddress() {
        QFETCH(QString, location);
        QFETCH(QString, key);
        QCOMPARE(db::serverKey(location), key);
    }

    // A row another desk holds in its transaction is reported as locked after the wait, and
    // the holder's work is untouched.
    void rowHeldByAnotherDeskIsLocked() {
        db::Database::setBusyTimeout(200);
        QTemporaryDir dir;
        auto holder = fixture::make(dir);
        auto other = db::Database::open(fixture::location(dir, QStringLiteral("f.dbk")));
        holder->beginTrans();
        holder->execute(QStringLiteral("update PESSOAS set usuario=9 where numero=1"));
        try {
            other->execute(QStringLiteral("update PESSOAS set usuario=1 where numero=1"));
            QFAIL("wrote through a lock");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::Locked);
            QVERIFY2(e.description().contains(QLatin1String("bloqueado")),
                     qPrintable(e.description()));
        }
        // Another row is free.
        QCOMPARE(other->execute(QStringLiteral("update PESSOAS set usuario=2 where numero=2")),
                 qint64(1));
        holder->commitTrans();
        QCOMPARE(
            fixture::rows(*other, QStringLiteral("select usuario from PESSOAS where numero=1")),
            QStringList{"9"});
        db::Database::setBusyTimeout(3000);
    }

    // Two desks on one person: a change written through a cursor must find the row as the cursor
    // read it. A row changed or deleted by the other desk since then is not overwritten: the
    // write is refused (kind Changed) and the cursor reads the row as it is now; its own
    // successive saves never conflict with each other.
    void rowChangedByAnotherDeskIsNotOverwritten() {
        QTemporaryDir dir;
        auto mine = fixture::make(dir);
        auto theirs = db::Database::open(fixture::location(dir, QStringLiteral("f.dbk")));
        auto rs = mine->openRecordset(QStringLiteral("select * from PESSOAS order by numero"),
                                      db::RecordsetType::Dynaset);
        rs->moveFirst();
        QCOMPARE(rs->value(QStringLiteral("numero")).toInt(), 1);
        // My own saves one after the other.
        for (const char* email : {"a@x", "b@x"}) {
            rs->edit();
            rs->setValue(QStringLiteral("email"), QString::fromLatin1(email));
            rs->update();
        }
        const QString shown = rs->value(QStringLiteral("nome")).toString();
        QCOMPARE(rs->value(QStringLiteral("email")).toString(), QStringLiteral("b@x"));
        // The other desk renames the person; mine still shows the name it read.
        theirs->execute(QStringLiteral("update PESSOAS set nome='DE LÁ' where numero=1"));
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), shown);
        rs->edit();
        rs->setValue(QStringLiteral("email"), QStringLiteral("c@x"));
        try {
            rs->update();
            QFAIL("overwrote the other desk's change");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::Changed);
            QVERIFY2(e.description().contains(QLatin1String("alterado em outro computador")),
                     qPrintable(e.description()));
        }
        if (rs->editing()) rs->cancelUpdate();
        QCOMPARE(
            fixture::rows(*mine, QStringLiteral("select nome, email from PESSOAS where numero=1")),
            QStringList{"DE LÁ|b@x"});
        // Read again, the row is as the other desk left it, and it can be changed.
        QCOMPARE(rs->value(QStringLiteral("nome")).toString(), QStringLiteral("DE LÁ"));
        rs->edit();
        rs->setValue(QStringLiteral("email"), QStringLiteral("c@x"));
        rs->update();
        QCOMPARE(fixture::rows(*theirs,
                               QStringLiteral("select nome, email from PESSOAS where numero=1")),
                 QStringList{"DE LÁ|c@x"});
        // Deleted there: said so, nothing written.
        rs->moveNext();
        QCOMPARE(rs->value(QStringLiteral("numero")).toInt(), 2);
        theirs->execute(QStringLiteral("delete from PESSOAS where numero=2"));
        rs->edit();
        rs->setValue(QStringLiteral("email"), QStringLiteral("d@x"));
        try {
            rs->update();
            QFAIL("wrote a deleted row");
        } catch (const db::Error& e) {
            QCOMPARE(e.kind(), db::ErrorKind::Changed);
            QVERIFY2(e.description().contains(QStringLiteral("excluído")),
                     qPrintable(e.description()));
        }
        QCOMPARE(fixture::rows(*mine, QStringLiteral("select count(*) from PESSOAS where "
                                                     "numero=2")),
                 QStringList{"0"});
    }

    // Inside a transaction a refused statement is undone alone, as on a file: the work before
    // and after it commits.
    void refusedStatementLeavesTheTransactionGoing() {
        QTemporaryDir dir;
        auto d = fixture::make(dir);
        db::Transaction tx(*d);
        d->execute(QStringLiteral("delete * from PESSOAS where numero=1"));
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 d->execute(QStringLiteral("update PESSOAS set usuario=99999")));
        QVERIFY_THROWS_EXCEPTION(db::Error, d->openRecordset(QStringLiteral("select * from NADA")));
        d->execute(QStringLiteral("delete * from PESSOAS where numero=2"));
        tx.commit();
        QCOMPARE(fixture::rows(*d, QStringLiteral("select count(*) from PESSOAS")),
                 QStringList{"6"});
        QCOMPARE(fixture::rows(*d, QStringLiteral("select max(usuario) from PESSOAS")),
                 QStringList{"8"});
    }

    // A file copied to the server and back: every table, every value (accents, apostrophes,
    // dates with and without time, Null and zero-length texts), the counts of both compared.
    void copyBothWays() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("origem.dbk"));
        {
            Recorder r;
            QVERIFY(db::Cria_Banco(file, {QStringLiteral("Cargo")}, r));
            auto d = db::Database::open(file);
            db::Transaction tx(*d);
            auto rs = d->openRecordset(QStringLiteral("CLIENTES"));
            for (int i = 0; i < 250; ++i) {
                rs->addNew();
                rs->setValue(QStringLiteral("numero"), i + 1);
                rs->setValue(QStringLiteral("nome"),
                             QString::fromUtf8(kPeople[i % 8]) + QStringLiteral(" %1").arg(i));
                rs->setValue(QStringLiteral("dtnascimento"),
                             QDateTime(QDate(1950 + i % 50, 1 + i % 12, 1 + i % 28),
                                       i % 3 ? QTime(0, 0) : QTime(10, 30, 15), Qt::UTC));
                rs->setValue(QStringLiteral("email"),
                             i % 4 ? QVariant(QStringLiteral("a@b.c")) : QVariant(QString()));
                if (i % 5) rs->setValue(QStringLiteral("observacao"), QStringLiteral(""));
                rs->setValue(QStringLiteral("sel"),
                             i % 2 ? QStringLiteral("S") : QStringLiteral("N"));
                rs->update();
            }
            d->execute(
                QStringLiteral("insert into CLIENTES_GRUPOS (numero_cliente, "
                               "numero_grupo) select numero, 1 + numero mod 3 from "
                               "CLIENTES where numero <= 200"));
            d->execute(
                QStringLiteral("insert into OCORRENCIAS (numero_cliente, numero_ocorrencia, "
                               "tipo_ocorrencia, obs_ocorrencia, data_ocorrencia) select "
                               "numero, 1, 2, 'visita de ' & nome, #6/1/2024 09:00:00# "
                               "from CLIENTES where numero <= 40"));
            tx.commit();
        }
        const QString server = fixture::location(dir, QStringLiteral("copia"));
        Run r = tool({QStringLiteral("copiar"), file, server});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("CLIENTES\t250\t250")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("CLIENTES_GRUPOS\t200\t200")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("OCORRENCIAS\t40\t40")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("PARAMETROS\t1\t1")), qPrintable(r.out));
        const QString back = dir.filePath(QStringLiteral("volta.dbk"));
        r = tool({QStringLiteral("copiar"), server, back});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        for (const QString& sql :
             {QStringLiteral("select * from CLIENTES order by numero"),
              QStringLiteral("select * from CLIENTES_GRUPOS order by numero_cliente"),
              QStringLiteral("select * from OCORRENCIAS order by numero_cliente"),
              QStringLiteral("select * from PARAMETROS"), QStringLiteral("select * from GRUPOS"),
              QStringLiteral("select numero from CLIENTES where nome like 'jos*' order by nome")}) {
            const Run a = tool({QStringLiteral("sql"), file, sql});
            const Run b = tool({QStringLiteral("sql"), server, sql});
            const Run c = tool({QStringLiteral("sql"), back, sql});
            QCOMPARE(b.out, a.out);
            QCOMPARE(c.out, a.out);
        }
        // The stored order travels too: the table opened whole walks the same people.
        const Run a =
            tool({QStringLiteral("sql"), file, QStringLiteral("select numero from CLIENTES")});
        QCOMPARE(
            tool({QStringLiteral("sql"), server, QStringLiteral("select numero from CLIENTES")})
                .out,
            a.out);
        // Neither a file nor a server database is ever copied over.
        r = tool({QStringLiteral("copiar"), file, back});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Já existe")), qPrintable(r.err));
        r = tool({QStringLiteral("copiar"), file, server});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("já existe")), qPrintable(r.err));
    }

    // The server ends the program's session (a restart, an administrator): the next action
    // renews it and runs, a transaction begun afterwards lands, a record set reads on; while the
    // server takes no connection the user hears so in Portuguese, and nothing is lost.
    void lostSessionIsRenewedAtTheNextAction() {
        QTemporaryDir dir;
        const QString address = fixture::location(dir, QStringLiteral("renova"));
        Recorder r;
        QVERIFY(db::Cria_Banco(address, {}, r));
        auto d = db::Database::open(address);
        for (int i = 1; i <= 5; ++i)
            d->execute(
                QStringLiteral("insert into CLIENTES (numero, nome) values (%1, 'P%1')").arg(i));
        auto people = d->openRecordset(QStringLiteral("select * from CLIENTES order by numero"));
        people->moveNext();
        const QString name = address.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0);
        auto endSessions = [&] {
            psql(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                "WHERE datname = '%1'")
                     .arg(name));
        };
        endSessions();
        QCOMPARE(d->execute(QStringLiteral("update CLIENTES set nome='UM' where numero=1")), 1);
        endSessions();
        {
            db::Transaction tx(*d);
            d->execute(QStringLiteral("update CLIENTES set nome='DOIS' where numero=2"));
            tx.commit();
        }
        endSessions();
        people->moveNext();
        QCOMPARE(people->value(QStringLiteral("nome")).toString(), QStringLiteral("P3"));
        // No connection taken: one clear message, quickly; then the server is back.
        psql(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS false").arg(name));
        endSessions();
        QElapsedTimer clock;
        clock.start();
        try {
            d->execute(QStringLiteral("update CLIENTES set nome='TRES' where numero=3"));
            QFAIL("ran without a server");
        } catch (const db::Error& e) {
            QVERIFY2(e.description().contains(QStringLiteral("não responde")),
                     qPrintable(e.description()));
        }
        QVERIFY(clock.elapsed() < 5000);
        psql(QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS true").arg(name));
        QCOMPARE(d->execute(QStringLiteral("update CLIENTES set nome='TRES' where numero=3")), 1);
        QCOMPARE(fixture::rows(*d, QStringLiteral("select nome from CLIENTES where numero<=3 "
                                                  "order by numero")),
                 (QStringList{"UM", "DOIS", "TRES"}));
    }

    // A copy to the server cut short (the companion killed half-way) is never the registry: the
    // name asked for does not exist, verifica says the copy is incomplete, and the same command
    // begins it again; a complete copy is never replaced.
    void copyCutShortIsNeverTheRegistry() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grande.dbk"));
        QCOMPARE(tool({QStringLiteral("demo"), file, QStringLiteral("20000")}).code, 0);
        const QString server = fixture::location(dir, QStringLiteral("metade"));
        {
            QProcess copy;
            copy.start(QStringLiteral(TELMORA_DB_BIN), {QStringLiteral("copiar"), file, server});
            QString seen;
            while (!seen.contains(QStringLiteral("registros copiados")) &&
                   copy.state() != QProcess::NotRunning) {
                copy.waitForReadyRead(100);
                seen += QString::fromUtf8(copy.readAllStandardError());
            }
            QVERIFY2(copy.state() == QProcess::Running, qPrintable(seen));
            ::kill(pid_t(copy.processId()), SIGKILL);
            copy.waitForFinished();
        }
        QVERIFY_THROWS_EXCEPTION(db::Error, db::Database::open(server));
        Run r = tool({QStringLiteral("verifica"), server});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("está incompleto")), qPrintable(r.err));
        r = tool({QStringLiteral("copiar"), file, server});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("foi descartada")), qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("CLIENTES\t20000\t20000")), qPrintable(r.out));
        r = tool({QStringLiteral("verifica"), server});
        QCOMPARE(r.code, 0);
        QVERIFY(!db::serverDatabaseExists(db::incompleteCopyOf(db::Address::of(server))));
        r = tool({QStringLiteral("copiar"), file, server});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("já existe")), qPrintable(r.err));
        QCOMPARE(
            tool({QStringLiteral("sql"), server, QStringLiteral("select count(*) from CLIENTES")})
                .out,
            QStringLiteral("count\n20000\n"));
    }
};

QTEST_GUILESS_MAIN(TstServer)
#include "tst_server.moc"
