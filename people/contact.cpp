// E-mail, dialler and help: each hands what the inputs show to another program.
#include <QLineEdit>
#include <QUrl>

#include "people/person_screen.h"
#include "middle/ui/ui.h"

namespace people {

void PersonScreen::cmdContatoEnvEmail() {
    const QString email = control<QLineEdit>("txtEmail")->text();
    if (!email.contains(QLatin1Char('@'))) return;
    // The address goes as typed: not trimmed, not checked.
    ui_.openUrl(
        QUrl(QStringLiteral("mailto:") + email + QStringLiteral("?Subject="), QUrl::TolerantMode));
}

void PersonScreen::cmdDiscar(int which) {
    const char* const inputs[] = {"txtTel", "txttel2", "txtCelular"};
    if (which < 1 || which > 3) return;
    const QString number = control<QLineEdit>(inputs[which - 1])->text();
    if (number.size() <= 3) return;
    const QString program = programFolder + kDialerProgram;
    // The whole text is the dialler's command line; it keeps what comes before a space.
    if (!ui_.startProgram(program, {number}))
        ui_.inform(QStringLiteral("Não foi possível iniciar o discador ") + program, QString(),
                    ui::Icon::Exclamation);
}

void PersonScreen::cmdAjuda() {
    ui_.openUrl(QUrl(kHelpPage));
}

}  // namespace people
