// Permuto: people in and out of a Telmora registry as vCard or CSV files.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>
#include <cstring>

#include "db/connection.h"
#include "middle/frame/frame.h"
#include "middle/keyring/password_store.h"
#include "middle/theme/focus_style.h"
#include "middle/ui/qt_ui.h"
#include "permuto/command_line.h"
#include "permuto/frm_permuto.h"

namespace {

class UiFeedback : public db::Feedback {
  public:
    explicit UiFeedback(ui::Ui& ui) : ui_(ui) {}
    void message(const QString& text) override { ui_.inform(text, permuto::kProgramTitle); }
    void busy(bool on) override { ui_.setBusy(on); }

  private:
    ui::Ui& ui_;
};

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts: they need no display and open nothing.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return std::fputs(permuto::usageText().toUtf8().constData(), stdout) < 0;
        if (!std::strcmp(argv[i], "--version")) return std::puts("permuto " TELMORA_VERSION) < 0;
    }
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (permuto::isCommandLine(args)) {
        // No window: runs without a display, from scripts.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Permuto"));
        ui::QtUi clock;
        QTextStream out(stdout);
        QTextStream err(stderr);
        return permuto::runCommandLine(args, clock.today(), out, err);
    }

    QApplication app(argc, argv);  // takes Qt's own options out of the arguments
    // The window takes a database and a file; any option is a mistake, never a database's name.
    args = app.arguments().mid(1);
    const qsizetype end = args.indexOf(QStringLiteral("--"));
    for (qsizetype i = 0; i < (end < 0 ? args.size() : end); ++i) {
        if (args[i].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "permuto: opção desconhecida: %s\n\n%s",
                         args[i].toUtf8().constData(), permuto::usageText().toUtf8().constData());
            return 2;
        }
    }
    if (end >= 0) args.removeAt(end);
    QApplication::setApplicationName(QStringLiteral("Permuto"));
    theme::useFocusStyle();
    ui::installPortugueseTranslations();
    ui::QtUi ui;
    // The database Telmora hands over, or the one of "Db.txt" as Telmora would open it.
    const frame::Folders folders = frame::setUpFolders(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QDir::tempPath());
    const QString path = frame::Escolhe_Banco(args, folders.dataFolder);
    UiFeedback feedback(ui);
    db::Connection connection(feedback);
    if (!path.isEmpty()) {
        try {
            // A server database that asks for a password: the one Telmora keeps, if any.
            keyring::PasswordStore kept;
            db::Address at = db::Address::of(path);
            keyring::useKeptPassword(at, kept);
            connection.Abre_Banco(at);
        } catch (const db::Error& e) {
            ui.inform(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2")
                          .arg(path, e.description()),
                      permuto::kProgramTitle);
        }
    }
    permuto::frmPermuto window(ui, connection);
    ui.setOwner(&window);
    window.show();
    // A file named after the database is shown in the preview at once.
    if (connection.isOpen() && args.size() >= 2) window.carregaArquivo(args[1]);
    return app.exec();
}
