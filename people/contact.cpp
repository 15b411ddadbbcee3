// E-mail, dialler and help: each hands what the inputs show to another program.
#include <QLineEdit>
#include <QUrl>

#include "middle/ui/ui.h"
#include "people/person_screen.h"

namespace people {

void PersonScreen::cmdContatoEnvEmail() {
    const QString email = w_.txtEmail->text();
    if (!email.contains(QLatin1Char('@'))) return;
    // The address goes as typed: not trimmed, not checked.
    ui_.openUrl(
        QUrl(QStringLiteral("mailto:") + email + QStringLiteral("?Subject="), QUrl::TolerantMode));
}

void PersonScreen::cmdDiscar(int which) {
    const QLineEdit* const inputs[] = {w_.txtTel, w_.txttel2, w_.txtCelular};
    if (which < 1 || which > 3) return;
    const QString number = inputs[which - 1]->text();
    if (number.size() <= 3) return;
    const QString program = host_.programFolder() + kDialerProgram;
    // The whole text is the dialler's command line; it keeps what comes before a space.
    if (!ui_.startProgram(program, {number}))
        ui_.inform(QStringLiteral("Não foi possível iniciar o discador ") + program, QString(),
                   ui::Icon::Exclamation);
}

void PersonScreen::cmdAjuda() {
    ui_.openUrl(QUrl(kHelpPage));
}

}  // namespace people
