/*
 * An SmtpSink runs a Python script as a child process, reads the port from its first output line,
 * and then only reads the files the script leaves in its temporary folder. TestCa makes its
 * certificates with the openssl tool and hands the sink their paths through sinkOptions(), so a
 * TestCa must outlive any sink started with those options. A Registry builds a database file,
 * fills it in one transaction and then opens a selection over it. Quiet makes any report from the
 * database layer fatal, and each class owns a QTemporaryDir that is removed when the object is
 * destroyed.
 */
#pragma once
// What the mail tests share: a real SMTP server on loopback (aiosmtpd, started from here on a
// free port, recording every envelope and message to files) and a small registry of people in
// a real SQLCipher file.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "db/dialect.h"
#include "db/engine.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "ground/text_rules/text_rules.h"
#include "mail/account.h"

namespace mail_test {

// The Python of the system, where python3-aiosmtpd is installed.
inline QString python() {
    // The fixed path is used when that file exists; otherwise the bare name is left to the PATH
    // lookup.
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
               ? QStringLiteral("/usr/bin/python3")
               : QStringLiteral("python3");
}

class SmtpSink {
  public:
    // Starts the server; options as the script takes them (--refuse ADDRESS, --auth U:P, ...).
    explicit SmtpSink(const QStringList& options = {}) {
        folder_ = dir_.filePath(QStringLiteral("caixa"));
        process_.setProgram(python());
        // The script path is built at compile time from MAIL_TEST_DIR, and the caller's options
        // come after the folder argument.
        process_.setArguments(QStringList{QStringLiteral(MAIL_TEST_DIR "/smtp_sink.py"), folder_} +
                              options);
        // With separate channels, stderr stays out of the port line and can still be shown if the
        // server stays silent.
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(10000)) qFatal("the SMTP server did not start");
        QByteArray line;
        // Output is gathered until a whole line has arrived, with each wait lasting up to 15
        // seconds.
        while (!line.contains('\n')) {
            if (!process_.waitForReadyRead(15000))
                qFatal("the SMTP server said nothing: %s",
                       process_.readAllStandardError().constData());
            line += process_.readAllStandardOutput();
        }
        // The port is the second space-separated word: a line such as "ready 40123" gives 40123. A
        // missing word gives 0 and stops the test.
        port_ = line.trimmed().split(' ').value(1).toInt();
        if (port_ <= 0) qFatal("no port from the SMTP server: %s", line.constData());
    }
    ~SmtpSink() {
        // The server is killed rather than asked to stop, and the wait lets it exit before the
        // members, and with them the folder, are destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }
    QString folder() const { return folder_; }

    mail::Account account() const {
        mail::Account a;
        a.server = QStringLiteral("127.0.0.1");
        a.port = port_;
        a.security = mail::Security::None;
        a.senderName = QStringLiteral("Secretaria do Clube");
        a.senderEmail = QStringLiteral("secretaria@clube.org.br");
        return a;
    }

    // Every envelope the server took, in order: {"n", "from", "rcpt": [...], "connection"}.
    QList<QJsonObject> envelopes() const {
        QList<QJsonObject> out;
        QFile f(folder_ + QStringLiteral("/envelopes.jsonl"));
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) out.append(QJsonDocument::fromJson(line).object());
        return out;
    }
    static QStringList recipients(const QJsonObject& envelope) {
        QStringList out;
        // An envelope without "rcpt" gives an empty list.
        for (const auto& v : envelope.value(QStringLiteral("rcpt")).toArray()) out << v.toString();
        return out;
    }
    // The n-th message (from 1) as Python's e-mail parser reads it.
    QJsonObject parsed(int n) const {
        // File names are padded to five digits, so message 7 is read from "00007.json". A missing
        // file gives an empty object.
        QFile f(folder_ + QStringLiteral("/%1.json").arg(n, 5, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    QByteArray raw(int n) const {
        QFile f(folder_ + QStringLiteral("/%1.eml").arg(n, 5, 10, QLatin1Char('0')));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int connections() const {
        QFile f(folder_ + QStringLiteral("/connections"));
        // A missing or unreadable file counts as 0 connections.
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : 0;
    }

  private:
    QTemporaryDir dir_;
    QString folder_;
    // Declared after dir_, the process is destroyed before the folder is removed.
    QProcess process_;
    int port_ = 0;
};

// A certificate authority made for one test, and a server certificate it signed for the
// names given ("IP:127.0.0.1", "DNS:localhost"), with the openssl tool.
class TestCa {
  public:
    explicit TestCa(const QString& names = QStringLiteral("IP:127.0.0.1,DNS:localhost")) {
        const QString d = dir_.path();
        ca_ = d + QStringLiteral("/ca.pem");
        cert_ = d + QStringLiteral("/servidor.pem");
        key_ = d + QStringLiteral("/servidor.key");
        {
            QFile ext(d + QStringLiteral("/ext.cnf"));
            if (!ext.open(QIODevice::WriteOnly)) qFatal("no openssl extension file");
            // The names go into subjectAltName exactly as given, comma-separated. The block closes
            // the file so it is written before openssl reads it.
            ext.write("subjectAltName=" + names.toLatin1() + "\n");
        }
        // Each key is an unencrypted P-256 EC key, made in the same command as its request.
        const QStringList ec{
            QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        // The first call makes a self-signed CA valid for two days. Its key stays in ca.key, which
        // is used only for signing below.
        run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
            QStringList{QStringLiteral("-keyout"), d + QStringLiteral("/ca.key"),
                        QStringLiteral("-out"), ca_, QStringLiteral("-days"), QStringLiteral("2"),
                        QStringLiteral("-subj"),
                        QStringLiteral("/CN=Autoridade de Teste do Clube")});
        run(QStringList{QStringLiteral("req")} + ec +
            QStringList{QStringLiteral("-keyout"), key_, QStringLiteral("-out"),
                        d + QStringLiteral("/servidor.csr"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=servidor de teste")});
        // The CA then signs the server request, adding the subjectAltName from ext.cnf.
        // -CAcreateserial lets openssl create the serial file it needs.
        run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             d + QStringLiteral("/servidor.csr"), QStringLiteral("-CA"), ca_,
             QStringLiteral("-CAkey"), d + QStringLiteral("/ca.key"),
             QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), cert_,
             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
             d + QStringLiteral("/ext.cnf")});
    }
    QString ca() const { return ca_; }
    QString serverCertificate() const { return cert_; }
    // The sink's options for a server with this certificate.
    QStringList sinkOptions(bool implicitTls) const {
        // The paths point into this object's folder, so they stay valid only while the TestCa
        // exists.
        QStringList o{QStringLiteral("--tls-cert"), cert_, QStringLiteral("--tls-key"), key_};
        if (implicitTls) o << QStringLiteral("--implicit-tls");
        return o;
    }

  private:
    static void run(const QStringList& args) {
        QProcess p;
        // The channels are merged so a failure shows openssl's whole output. A timeout of 30
        // seconds or a non-zero exit stops the test.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            qFatal("openssl %s failed: %s", qPrintable(args.join(u' ')), p.readAll().constData());
    }
    QTemporaryDir dir_;
    QString ca_, cert_, key_;
};

// A port where nobody listens (taken from the system, then let go).
inline int closedPort() {
    QProcess p;
    // The system gives a free port for port 0, and closing the socket frees it again, so another
    // process could take it before a test uses it. If Python fails, the result is 0.
    p.start(python(), {QStringLiteral("-c"),
                       QStringLiteral("import socket;s=socket.socket();s.bind(('127.0.0.1',0));"
                                      "print(s.getsockname()[1]);s.close()")});
    p.waitForFinished(10000);
    return p.readAllStandardOutput().trimmed().toInt();
}

class Quiet : public db::Feedback {
  public:
    // Any message from the database layer stops the test, so creating the registry has to finish
    // without reporting anything.
    void message(const QString& text) override { qFatal("unexpected: %s", qPrintable(text)); }
};

struct Person {
    QString nome;
    QString email;
    // The text must start with a comma, because it is appended after "set numero=numero".
    QString more;  // further ",column=value" pairs in SQL
};

// A registry file of the people given, numbered from 1, and its people ordered by name.
class Registry {
  public:
    // A null nome or email is stored as SQL Null, while an empty string is stored as empty text.
    // nome_sem_acento is the name with accents removed.
    explicit Registry(const QList<Person>& people) {
        path_ = dir_.filePath(QStringLiteral("Telmora.dbk"));
        Quiet q;
        if (!db::Cria_Banco(path_, {}, q)) qFatal("no registry");
        database = db::Database::open(path_);
        db::Transaction t(*database);
        int n = 0;
        for (const Person& p : people) {
            ++n;
            database->execute(
                QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,email,sel,"
                               "status) values (%1,%2,%3,%4,'N','')")
                    .arg(n)
                    .arg(p.nome.isNull() ? QStringLiteral("Null") : db::sqlText(p.nome),
                         db::sqlText(text_rules::Remove_Acentos(p.nome)),
                         p.email.isNull() ? QStringLiteral("Null") : db::sqlText(p.email)));
            // The no-op assignment numero=numero lets the extra pairs follow: ",cidade='Recife'"
            // for person 1 gives "update CLIENTES set numero=numero,cidade='Recife' where
            // numero=1".
            if (!p.more.isEmpty())
                database->execute(QStringLiteral("update CLIENTES set numero=numero") + p.more +
                                  QStringLiteral(" where numero=") + QString::number(n));
        }
        // Everything is committed before the selection opens, so the selection sees all the rows,
        // listed by numero in the order given.
        t.commit();
        selection = database->openRecordset(
            QStringLiteral("select * from CLIENTES order by numero"), db::RecordsetType::Dynaset);
    }
    QString path() const { return path_; }

    std::unique_ptr<db::Database> database;
    // Declared after database, the selection is destroyed first.
    std::unique_ptr<db::Recordset> selection;

  private:
    QTemporaryDir dir_;
    QString path_;
};

}  // namespace mail_test
