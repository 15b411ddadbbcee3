// Telmora: the registry of people organised in groups.
#include <QApplication>
#include <QRandomGenerator>
#include <cstdio>
#include <cstring>

#include "middle/theme/focus_style.h"
#include "middle/ui/qt_ui.h"
#include "shell/startup.h"

namespace {

const char kUsage[] =
    "Uso: telmora [OPÇÕES] [BANCO]\n"
    "Abre o cadastro de pessoas organizadas em grupos.\n"
    "\n"
    "  BANCO          um arquivo \".dbk\" ou um banco de dados num servidor PostgreSQL\n"
    "                 (postgresql://usuario@servidor:porta/nome); sem ele, o de \"Db.txt\"\n"
    "  -h, --help     mostra esta ajuda e sai\n"
    "  --version      mostra a versão e sai\n"
    "  --             o que vem depois é o banco, mesmo que comece com \"-\"\n"
    "\n"
    "Também valem as opções do Qt, como -platform e -style.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts: they need no display and open nothing.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return std::fputs(kUsage, stdout) < 0;
        if (!std::strcmp(argv[i], "--version")) return std::puts("telmora " TELMORA_VERSION) < 0;
    }
    QApplication app(argc, argv);  // takes Qt's own options out of the arguments
    // Any other option is a mistake, never the name of a database.
    QStringList arguments = app.arguments().mid(1);
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    for (qsizetype i = 0; i < (end < 0 ? arguments.size() : end); ++i) {
        if (arguments[i].startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "telmora: opção desconhecida: %s\n\n%s",
                         arguments[i].toUtf8().constData(), kUsage);
            return 2;
        }
    }
    if (end >= 0) arguments.removeAt(end);

    QApplication::setApplicationName(QStringLiteral("Telmora"));
    // Ties the windows to the menu entry (its icon in the dock, on Wayland too).
    QApplication::setDesktopFileName(QStringLiteral("br.com.zarn.Telmora"));
    theme::useFocusStyle();
    ui::installPortugueseTranslations();
    ui::QtUi ui;
    shell::Program program(ui, shell::systemStartOptions(arguments));
    if (!program.start()) return 0;  // wrong password: nothing else was opened
    return app.exec();
}
