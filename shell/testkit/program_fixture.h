#pragma once
// The real program on a machine of its own, started through the scripted Ui on a small
// registry, for the tests of the person screen.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "db/dialect.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/testkit/sandbox.h"
#include "middle/testkit/scripted_ui.h"
#include "people/masked_edit.h"
#include "people/occurrences_panel.h"
#include "people/person_screen.h"
#include "shell/startup.h"

// The start-up options of a program running in the sandbox.
inline shell::StartOptions startOptions(const Sandbox& box, const QStringList& arguments = {}) {
    return {box.programFolder, box.baseFolder, box.tempFolder, arguments};
}

namespace person_test {

class Quiet : public db::Feedback {
  public:
    void message(const QString& text) override {
        qFatal("unexpected message %s", qPrintable(text));
    }
};

// A person row of the test registry: the columns given, the derived ones filled as a save would.
struct Row {
    Row(int n, QString name, QString columns = {})
        : numero(n), nome(std::move(name)), more(std::move(columns)) {}
    int numero = 0;
    QString nome;
    QString more;  // further ",column=value" pairs in SQL, e.g. ",cidade='RECIFE'"
};

class Screen {
  public:
    Sandbox box;
    ui::ScriptedUi ui;
    std::unique_ptr<shell::Program> program;
    shell::frmEntrada* w = nullptr;

    // The registry: Telmora.dbk in the data folder, or, when the suite runs against a server
    // (TELMORA_DB_ENGINE=postgresql), a database of its own on the server at
    // TELMORA_PG_ADDRESS, which the program is started on from the command line.
    QString databasePath() const {
        if (!onServer()) return box.dataFolder + QStringLiteral("Telmora.dbk");
        if (serverDatabase_.isEmpty()) {
            static int made = 0;
            serverDatabase_ =
                qEnvironmentVariable("TELMORA_PG_ADDRESS") +
                QStringLiteral("/tela_%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        }
        return serverDatabase_;
    }
    static bool onServer() {
        return qEnvironmentVariable("TELMORA_DB_ENGINE") == QLatin1String("postgresql");
    }

    // Creates the registry, runs setup on it, starts the program and activates its window.
    // before runs on the settings store before the start (settings::write...).
    explicit Screen(const QList<Row>& rows, const QStringList& setup = {},
                    const std::function<void()>& before = {}) {
        QDir().mkpath(box.dataFolder);
        Quiet q;
        db::Cria_Banco(databasePath(), {}, q);
        {
            auto d = db::Database::open(databasePath());
            for (const Row& r : rows) {
                d->execute(
                    QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,"
                                   "sel,status) values (%1,%2,%3,'N','')")
                        .arg(r.numero)
                        .arg(db::sqlText(r.nome), db::sqlText(text_rules::Remove_Acentos(r.nome))));
                if (!r.more.isEmpty())
                    d->execute(QStringLiteral("update CLIENTES set numero=numero") + r.more +
                               QStringLiteral(" where numero=") + QString::number(r.numero));
            }
            for (const QString& s : setup) d->execute(s);
        }
        start(onServer() ? QStringList{databasePath()} : QStringList{}, before);
    }

    // A database that exists already, given by its location (a server's address): the program
    // is started on it from the command line, in a sandbox of its own.
    struct OnDatabase {};
    Screen(OnDatabase, const QString& location) { start({location}, {}); }

  private:
    void start(const QStringList& arguments, const std::function<void()>& before) {
        settings::writeBool(QStringLiteral("usar_abertura"), false);
        settings::writeBool(QStringLiteral("dicas_iniciais"), false);
        if (before) before();
        ui.setScreenSize({1280, 800});
        ui.setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        program = std::make_unique<shell::Program>(ui, startOptions(box, arguments));
        QSignalSpy started(program.get(), &shell::Program::started);
        program->start();
        if (started.isEmpty()) started.wait(5000);
        w = program->mainWindow();
        w->activateWindow();
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowActive(w)) qWarning("the main window is not active");
    }

    mutable QString serverDatabase_;

  public:
    people::PersonScreen& screen() { return w->screen(); }
    db::Recordset* rs() { return w->selection().recordset(); }
    db::Database* db() { return w->connection().database(); }
    // The occurrences the person screen's panel moves through (null before it needed them).
    const db::Recordset* occurrences() const {
        const auto* panel = w->findChild<people::OccurrencePanel*>();
        return panel ? panel->occurrenceSet() : nullptr;
    }

    template <typename T = QWidget>
    T* c(const char* name) const {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    QLineEdit* edit(const char* name) const { return c<QLineEdit>(name); }
    people::MaskedEdit* masked(const char* name) const { return c<people::MaskedEdit>(name); }
    QString text(const char* name) const {
        if (auto* m = w->findChild<people::MaskedEdit*>(QString::fromLatin1(name)))
            return m->maskedText();
        if (auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(name))) return e->text();
        if (auto* p = w->findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
            return p->toPlainText();
        if (auto* l = w->findChild<QLabel*>(QString::fromLatin1(name))) return l->text();
        if (auto* b = w->findChild<QComboBox*>(QString::fromLatin1(name)))
            return b->currentIndex() < 0 ? QStringLiteral("<none>") : b->currentText();
        qFatal("no text control %s", name);
        return {};
    }
    // Puts a text as typing would (the change events fire).
    void set(const char* name, const QString& value) {
        if (auto* p = w->findChild<QPlainTextEdit*>(QString::fromLatin1(name))) {
            p->setPlainText(value);
            return;
        }
        edit(name)->setText(value);
    }
    // Types a text key by key into a control, as the keyboard does (any character).
    void type(const char* name, const QString& text) {
        QWidget* target = c(name);
        for (QChar ch : text) {
            const int code = ch.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, QString(ch));
            QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
    }
    void click(const char* name) { c<QAbstractButton>(name)->click(); }
    bool enabled(const char* name) const { return c(name)->isEnabled(); }
    bool saveEnabled() const { return c<QPushButton>("cmdGravar")->isEnabled(); }
    bool inputsShown() const { return c("txtNome")->isVisibleTo(w); }
    QString counter() const { return c<QLabel>("pwbTotal")->text().trimmed(); }
    QStringList groupsShown() const {
        QStringList out;
        auto* l = c<QListWidget>("lstGrupos");
        for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
        return out;
    }
    QAction* tool(const char* key) const {
        for (QAction* a : w->findChild<QToolBar*>(QStringLiteral("tlb1"))->actions())
            if (a->objectName() == QLatin1String(key)) return a;
        return nullptr;
    }
    // A key as the user presses it: it reaches the window through the focused control.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* target = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(target, k, m);
    }
    void focus(const char* name) {
        c(name)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    // One value of a stored person.
    QVariant stored(int numero, const QString& column) {
        auto r = db()->openRecordset(QStringLiteral("select ") + column +
                                         QStringLiteral(" from CLIENTES where numero=") +
                                         QString::number(numero),
                                     db::RecordsetType::Snapshot);
        return r->eof() ? QVariant(QStringLiteral("<no person>")) : r->value(0);
    }
    int count(const QString& sql) {
        auto r = db()->openRecordset(sql, db::RecordsetType::Snapshot);
        return r->eof() ? -1 : r->value(0).toInt();
    }
    int people() { return count(QStringLiteral("select count(*) from CLIENTES")); }
    // The message strip shows its texts for 900 ms each.
    int strips() const { return int(ui.pauses().count(900)); }
};

}  // namespace person_test
