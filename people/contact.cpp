// E-mail, dialler and help: each hands what the inputs show to another program.
#include <QLineEdit>
#include <QUrl>

#include "person_screen.h"
#include "ui.h"

namespace people {

void PersonScreen::cmdContatoEnvEmail() {
    const QString email = control<QLineEdit>("txtEmail")->text();
    if (!email.contains(QLatin1Char('@'))) return;
    // The address goes as typed: not trimmed, not checked.
    m_ui.openUrl(
        QUrl(QStringLiteral("mailto:") + email + QStringLiteral("?Subject="), QUrl::TolerantMode));
}

void PersonScreen::cmdDiscar(int which) {
    const char* const inputs[] = {"txtTel", "txttel2", "txtCelular"};
    if (which < 1 || which > 3) return;
    const QString number = control<QLineEdit>(inputs[which - 1])->text();
    if (number.size() <= 3) return;
    const QString program = programFolder + kDialerProgram;
    // The whole text is the dialler's command line; it keeps what comes before a space.
    if (!m_ui.startProgram(program, {number}))
        m_ui.inform(QStringLiteral("Não foi possível iniciar o discador ") + program, QString(),
                    ui::Icon::Exclamation);
}

void PersonScreen::cmdAjuda() {
    m_ui.openUrl(QUrl(kHelpPage));
}

}  // namespace people
