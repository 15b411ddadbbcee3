// The password of a database on a server: asked when the server wants one, kept in the desktop's
// keyring (the test runs with a keyring of its own, startup/tests/with-keyring.sh), used without
// asking at the next start, forgotten and asked again when the server refuses it.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "db/address.h"
#include "db/connection.h"
#include "db/engine.h"
#include "db/schema.h"
#include "db/tests/server_password_role.h"
#include "middle/keyring/password_store.h"
#include "middle/testkit/scripted_ui.h"
#include "startup/server_login.h"

using server_test::kRolePassword;

namespace {

class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override { qFatal("unexpected: %s", qPrintable(text)); }
};

const QString kService = QStringLiteral("Telmora-tests");

// Answers the password window: checks what it shows, types password, leaves "keep" as asked.
std::function<int(QDialog&)> answer(const QString& password, bool keep,
                                    const QString& noticeContains = QString(),
                                    QString* shown = nullptr) {
    return [=](QDialog& d) {
        auto* label = d.findChild<QLabel*>(QStringLiteral("lblSenha"));
        auto* field = d.findChild<QLineEdit*>(QStringLiteral("txtSenha"));
        auto* notice = d.findChild<QLabel*>(QStringLiteral("lblAviso"));
        auto* banco = d.findChild<QLabel*>(QStringLiteral("lblBanco"));
        if (!label || !field || !notice || !banco) {
            QTest::qFail("the password window lacks its controls", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        if (label->buddy() != field || field->echoMode() != QLineEdit::Password)
            QTest::qFail("the password field is not its label's buddy, or shows what is typed",
                         __FILE__, __LINE__);
        if (noticeContains.isEmpty()
                ? !notice->isHidden()
                : notice->isHidden() || !notice->text().contains(noticeContains))
            QTest::qFail(qPrintable(QStringLiteral("notice: ") + notice->text()), __FILE__,
                         __LINE__);
        if (shown) *shown = d.windowTitle() + QLatin1Char(' ') + banco->text();
        field->setText(password);
        d.findChild<QCheckBox*>(QStringLiteral("chkGuardar"))->setChecked(keep);
        d.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
}

// Cancels the password window.
std::function<int(QDialog&)> cancel() {
    return [](QDialog& d) {
        d.reject();
        return int(QDialog::Rejected);
    };
}

}  // namespace

class TstServerLogin : public QObject {
    Q_OBJECT

    QString address_;
    int opens_ = 0;

    // What the program does to open: the connection of the main window.
    std::function<bool(const db::Address&)> opener() {
        return [this](const db::Address& at) {
            ++opens_;
            // The password travels beside the address, never in its text.
            if (at.text() != address_) QTest::qFail(qPrintable(at.text()), __FILE__, __LINE__);
            Quiet q;
            db::Connection c(q);
            const bool ok = c.Abre_Banco(at);
            c.Fecha_Banco();
            return ok;
        };
    }
    QString key() const { return keyring::databaseKey(address_); }

  private slots:
    void initTestCase() {
        qputenv("PGPASSFILE", "/nonexistent");  // nothing from the user's own file
        qunsetenv("PGPASSWORD");
        address_ = server_test::passwordDatabase("login");
        db::Address made = db::Address::of(address_);
        made.setPassword(kRolePassword);
        Quiet q;
        QVERIFY(db::Cria_Banco(made, {}, q));
        keyring::PasswordStore probe(kService);
        probe.find(keyring::databaseKey(address_));
        qInfo("keyring answers: %s", probe.keyringRuns().value_or(false) ? "yes" : "no");
        probe.forget(keyring::databaseKey(address_));
    }
    void init() { opens_ = 0; }

    // First start: asked (the window names the database and the login, never a password), the
    // database opens, the password goes to the keyring. Next start: used without asking.
    void typedPasswordIsKeptForTheNextStart() {
        keyring::PasswordStore store(kService);
        store.forget(key());
        {
            ui::ScriptedUi ui;
            QString shown;
            ui.expectModal(answer(kRolePassword, true, QString(), &shown),
                           QStringLiteral("frmSenhaServidor"));
            startup::ServerLogin login(ui, store);
            QVERIFY(login.open(address_, opener()));
            ui.verifyDone();
            QCOMPARE(opens_, 2);  // the server asked, then the password typed
            QVERIFY2(shown.contains(QStringLiteral("telmora_senha")) &&
                         shown.contains(QUrl(address_).path().mid(1)) &&
                         !shown.contains(kRolePassword),
                     qPrintable(shown));
        }
        QVERIFY(!address_.contains(QStringLiteral("Senha")));
        // The next start: a new program, its own store; the keyring is what remembers.
        keyring::PasswordStore next(kService);
        QCOMPARE(next.find(key()).value_or(QString()), kRolePassword);
        QVERIFY2(next.keyringRuns().value_or(false),
                 "no keyring answered: run the test through with-keyring.sh");
        ui::ScriptedUi quiet;  // nothing may be asked
        opens_ = 0;
        startup::ServerLogin again(quiet, next);
        QVERIFY(again.open(address_, opener()));
        QCOMPARE(opens_, 2);  // the server asked, then the kept password
        QVERIFY(quiet.calls().isEmpty());
    }

    // The command-line tools (telmora-db, Permuto's) read the password the program kept (under
    // the program's own name in the keyring); without one they say the server wants a password.
    void commandLineToolUsesTheKeptPassword() {
        keyring::PasswordStore program;  // the program's entries, in this test's own keyring
        QVERIFY(program.keep(key(), kRolePassword));
        auto run = [&](const char* program, const QStringList& args) {
            QProcess p;
            p.start(QString::fromUtf8(program), args);
            p.waitForFinished(60000);
            return std::make_pair(p.exitCode(),
                                  QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
                                      QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        };
        const QStringList conta = {QStringLiteral("conta"), address_,
                                   QStringLiteral("select * from CLIENTES")};
        QTemporaryDir dir;
        const QStringList exporta = {QStringLiteral("exportar"), address_,
                                     dir.filePath(QStringLiteral("pessoas.csv"))};
        const auto [code, said] = run(TELMORA_DB_BIN, conta);
        QCOMPARE(code, 0);
        QCOMPARE(said, QStringLiteral("0"));
        const auto [exported, exportSaid] = run(PERMUTO_BIN, exporta);
        QVERIFY2(exported == 0, qPrintable(exportSaid));
        program.forget(key());
        for (const auto& [refused, why] : {run(TELMORA_DB_BIN, conta), run(PERMUTO_BIN, exporta)}) {
            QCOMPARE(refused, 1);
            QVERIFY2(why.contains(QLatin1String("senha"), Qt::CaseInsensitive), qPrintable(why));
            QVERIFY(!why.contains(kRolePassword));
        }
    }

    // A kept password the server refuses (changed on the server since): forgotten in the
    // keyring, asked again with the reason; the new one is kept. Cancelling the question leaves
    // the refusal to the caller, and the old password is gone from the keyring all the same.
    void refusedKeptPasswordIsForgottenAndAskedAgain() {
        {
            keyring::PasswordStore store(kService);
            store.keep(key(), QStringLiteral("a antiga"));
        }
        {
            keyring::PasswordStore store(kService);
            ui::ScriptedUi ui;
            ui.expectModal(cancel(), QStringLiteral("frmSenhaServidor"));
            startup::ServerLogin login(ui, store);
            try {
                login.open(address_, opener());
                QFAIL("opened");
            } catch (const db::Error& e) {
                QCOMPARE(e.kind(), db::ErrorKind::Password);
                QVERIFY2(!e.description().contains(QStringLiteral("antiga")),
                         qPrintable(e.description()));
            }
            ui.verifyDone();
        }
        QVERIFY(!keyring::PasswordStore(kService).find(key()));
        keyring::PasswordStore store(kService);
        store.keep(key(), QStringLiteral("a antiga"));
        keyring::PasswordStore start(kService);
        ui::ScriptedUi ui;
        ui.expectModal(answer(kRolePassword, true, QStringLiteral("não foi aceita")),
                       QStringLiteral("frmSenhaServidor"));
        startup::ServerLogin login(ui, start);
        QVERIFY(login.open(address_, opener()));
        ui.verifyDone();
        QCOMPARE(keyring::PasswordStore(kService).find(key()).value_or(QString()), kRolePassword);
    }

    // An empty or wrong password typed is asked again with the reason; a password the user does not
    // want kept opens the database for this run only and leaves nothing in the keyring (not even an
    // older one).
    void wrongTypedPasswordAndOneNotKept() {
        keyring::PasswordStore store(kService);
        store.forget(key());
        ui::ScriptedUi ui;
        ui.expectModal(answer(QString(), true), QStringLiteral("frmSenhaServidor"));
        ui.expectModal(answer(QStringLiteral("errada"), true, QStringLiteral("Digite a senha")),
                       QStringLiteral("frmSenhaServidor"));
        ui.expectModal(answer(kRolePassword, false, QStringLiteral("Usuário ou senha incorretos")),
                       QStringLiteral("frmSenhaServidor"));
        startup::ServerLogin login(ui, store);
        QVERIFY(login.open(address_, opener()));
        ui.verifyDone();
        QCOMPARE(opens_, 4);  // none, an empty one, the wrong one, the right one
        QVERIFY(!keyring::PasswordStore(kService).find(key()));
        // Known for the rest of this run: another open (a reload) asks nothing.
        const qsizetype asked = ui.calls().size();
        opens_ = 0;
        QVERIFY(login.open(address_, opener()));
        QCOMPARE(opens_, 1);
        QCOMPARE(ui.calls().size(), asked);
        // A new run knows nothing of it: the keyring has none, so the server's refusal is asked.
        ui::ScriptedUi next;
        next.expectModal(cancel(), QStringLiteral("frmSenhaServidor"));
        startup::ServerLogin again(next, store);
        QVERIFY_THROWS_EXCEPTION(db::Error, again.open(address_, opener()));
        next.verifyDone();
    }

    // A password written into the address is taken out of it: the database opens at the address
    // without it; a wrong one is asked again like a typed one.
    void passwordWrittenIntoTheAddress() {
        keyring::PasswordStore store(kService);
        store.forget(key());
        QUrl right(address_);
        right.setPassword(kRolePassword);
        {
            ui::ScriptedUi quiet;
            startup::ServerLogin login(quiet, store);
            QVERIFY(login.open(right.toString(), opener()));  // opener checks the address
            QCOMPARE(opens_, 1);
            QVERIFY(quiet.calls().isEmpty());
        }
        opens_ = 0;
        QUrl wrong(address_);
        wrong.setPassword(QStringLiteral("errada"));
        ui::ScriptedUi ui;
        ui.expectModal(answer(kRolePassword, false, QStringLiteral("A senha não foi aceita")),
                       QStringLiteral("frmSenhaServidor"));
        startup::ServerLogin login(ui, store);
        QVERIFY(login.open(wrong.toString(), opener()));
        ui.verifyDone();
        QCOMPARE(opens_, 2);
    }

    // A file, and a server database that wants no password, are opened as they are: nothing
    // asked.
    void nothingAskedWhenNoPasswordIsWanted_data() {
        QTest::addColumn<QString>("location");
        QTest::newRow("a file") << QStringLiteral("/nao/existe/Telmora.dbk");
        QTest::newRow("a trusted login")
            << server_test::clusterAddress() + QStringLiteral("/postgres");
    }
    void nothingAskedWhenNoPasswordIsWanted() {
        QFETCH(QString, location);
        keyring::PasswordStore store(kService);
        ui::ScriptedUi quiet;
        startup::ServerLogin login(quiet, store);
        int opens = 0;
        QVERIFY(!login.open(location, [&](const db::Address& at) {
            ++opens;
            if (at.text() != location) QTest::qFail(qPrintable(at.text()), __FILE__, __LINE__);
            return false;
        }));
        QCOMPARE(opens, 1);
        QVERIFY(quiet.calls().isEmpty());
    }

    void cleanupTestCase() {
        keyring::PasswordStore(kService).forget(key());
        server_test::psql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                              .arg(QUrl(address_).path().mid(1)));
    }
};

QTEST_MAIN(TstServerLogin)
#include "tst_server_login.moc"
