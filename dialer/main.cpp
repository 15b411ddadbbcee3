#include <QApplication>
#include <cstdio>
#include <cstring>

#include "dialer/dialer_rules.h"
#include "dialer/dialer_ui.h"
#include "dialer/form1.h"

namespace {

const char kUsage[] =
    "Uso: zoridova [OPÇÕES] [NÚMERO [DIRETO]]\n"
    "Disca para um número de telefone pelo modem de uma porta serial.\n"
    "\n"
    "  NÚMERO         o número a discar (até o primeiro espaço); a janela espera o usuário\n"
    "  DIRETO         disca assim que a janela abre\n"
    "  -h, --help     mostra esta ajuda e sai\n"
    "  --version      mostra a versão e sai\n"
    "  --             o que vem depois é o número, mesmo que comece com \"-\"\n";

// A telephone text may begin with "-" ("-123"), and Telmora hands over the text as typed in one
// argument: only a word of letters after the dash is taken for an option.
bool looksLikeOption(const QString& a) {
    return a.size() > 1 && a[0] == QLatin1Char('-') && !a.contains(QLatin1Char(' ')) &&
           (a[1].isLetter() || a[1] == QLatin1Char('-'));
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts: they need no display and open nothing.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return std::fputs(kUsage, stdout) < 0;
        if (!std::strcmp(argv[i], "--version")) return std::puts("zoridova " TELMORA_VERSION) < 0;
    }
    QApplication app(argc, argv);  // takes Qt's own options out of the arguments
    QStringList arguments = QApplication::arguments().mid(1);
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    for (qsizetype i = 0; i < (end < 0 ? arguments.size() : end); ++i) {
        if (looksLikeOption(arguments[i])) {
            std::fprintf(stderr, "zoridova: opção desconhecida: %s\n\n%s",
                         arguments[i].toUtf8().constData(), kUsage);
            return 2;
        }
    }
    if (end >= 0) arguments.removeAt(end);
    QApplication::setApplicationName(QStringLiteral("Zoridova"));
    // Ties the window to the menu entry (its icon in the dock, on Wayland too).
    QApplication::setDesktopFileName(QStringLiteral("br.com.zarn.Zoridova"));

    zoridova::QtDialerUi ui;
    zoridova::Form1 window(ui, zoridova::commandLineText(arguments));
    ui.setParentWidget(&window);
    QObject::connect(&window, &zoridova::Form1::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return app.exec();
}
