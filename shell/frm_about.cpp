/*
 * Builds the About dialog: a title and version with an internal-version tooltip, a logo, two flat
 * link buttons, a version-check button and OK, laid out in a grid and coloured from the settings.
 * An event filter on the dialog and on each child swallows every key except Tab, Backtab, Space,
 * Return, Enter and Escape. paintEvent draws an etched frame and lines from the positions of three
 * widgets kept as members. The link buttons hand their URLs to ui::Ui; the version check reads its
 * page from the settings, raises a stored counter and opens versionCheckUrl with the new count.
 */
#include "shell/frm_about.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrlQuery>

#include "ground/settings/settings.h"
#include "middle/frame/frame.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace shell {

QUrl frmAbout::versionCheckUrl(const QString& page, int check) {
    // QUrl::setQuery replaces any query the page address already carries, so only these six items
    // are sent, in this order.
    QUrl url(page);
    QUrlQuery query;
    query.setQueryItems({{QStringLiteral("pgm"), QStringLiteral("TELMOR")},
                         {QStringLiteral("lng"), QStringLiteral("PORT-BR")},
                         {QStringLiteral("ma"), QString::number(kVersionMajor)},
                         {QStringLiteral("mi"), QString::number(kVersionMinor)},
                         {QStringLiteral("re"), QString::number(kVersionRevision)},
                         {QStringLiteral("chk"), QString::number(check)}});
    url.setQuery(query);
    return url;
}

frmAbout::frmAbout(ui::Ui& ui, settings::Settings& settings, QWidget* parent)
    : QDialog(parent), ui_(ui), settings_(settings) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Sobre"));
    // Only major.minor is shown, e.g. "3.1"; the tooltip reads "Internal: V3.1.0", with a literal
    // ".0" instead of kVersionRevision.
    const QString version =
        QString::number(kVersionMajor) + QLatin1Char('.') + QString::number(kVersionMinor);
    const QString versionTip = QStringLiteral("Internal: V") + version + QStringLiteral(".0");

    auto label = [this](const char* name, const QString& text) {
        // Each label is parented to the dialog, so Qt deletes it together with the dialog.
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto* titulo = label("lblTitulo", frame::kProductName);
    QFont big = titulo->font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    titulo->setFont(big);
    titulo->setToolTip(versionTip);
    auto* label2 = label("Label2", QStringLiteral("Versão:"));
    label2->setToolTip(versionTip);
    auto* versao = label("lblVersao", version);
    versao->setToolTip(versionTip);
    // Of the two pictures only the second one is shown.
    auto* imgLogo = label("imgLogo", QString());
    imgLogo->hide();
    auto* imgLogo2 = label("imgLogo2", QString());
    // The logo is the style's standard home icon at 64 by 64 pixels; logo_ keeps it so paintEvent
    // can frame its geometry.
    imgLogo2->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(64, 64));
    imgLogo2->setAccessibleName(QStringLiteral("Logotipo"));
    logo_ = imgLogo2;
    auto* veja = label("lblVeja", QStringLiteral("Veja no site: autor, ajuda on line, contato, "
                                                 "suporte, aknowlegment e outras informações."));
    veja->setWordWrap(true);
    // lblVeja_ and cmdVerificVersao_ are kept only for their y positions, where paintEvent draws
    // the separating lines.
    lblVeja_ = veja;

    // The two links are buttons drawn flat, so the keyboard reaches them too.
    auto link = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        return b;
    };
    auto* lnk = link("lblLink", kProgramPage, kProgramPage);
    auto* mail = link("lblEmail", kContactAddress, QStringLiteral("Enivar mensagem"));
    auto* check = new QPushButton(QStringLiteral("Verificar versão"), this);
    check->setObjectName(QStringLiteral("cmdVerificVersao"));
    cmdVerificVersao_ = check;
    check->setToolTip(
        QStringLiteral("Abre página no navegador informando a versão mais nova do programa."));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setToolTip(QStringLiteral("Voltar para tela principal"));
    ok->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setVerticalSpacing(14);
    // The logo spans rows 0 to 2 of column 0, and row 2 holds nothing else. Text, link and mail
    // span all three columns, and column 2 stretches, so the version value and OK take the extra
    // width.
    grid->addWidget(imgLogo2, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(titulo, 0, 1, 1, 2);
    grid->addWidget(label2, 1, 1);
    grid->addWidget(versao, 1, 2);
    grid->addWidget(veja, 3, 0, 1, 3);
    grid->addWidget(lnk, 4, 0, 1, 3);
    grid->addWidget(mail, 5, 0, 1, 3);
    grid->addWidget(check, 6, 0, 1, 2);
    grid->addWidget(ok, 6, 2);
    grid->setColumnStretch(2, 1);

    connect(lnk, &QPushButton::clicked, this, &frmAbout::lblLink);
    connect(mail, &QPushButton::clicked, this, &frmAbout::lblEmail);
    connect(check, &QPushButton::clicked, this, &frmAbout::cmdVerificVersao);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    const theme::Cores cores = theme::Cores::of(settings.cor_fundo, settings.cor_frente);
    theme::Aplica_Cores(this, label2, cores);
    // Links underlined in the text colour of the window: the desktop's link blue could not be
    // read on the dark blue of the theme.
    const QColor linkColour =
        theme::readableOn(theme::toQColor(cores.cor_frente), theme::toQColor(cores.cor_fundo));
    for (QPushButton* b : {lnk, mail})
        b->setStyleSheet(QStringLiteral("color: %1; text-decoration: underline; text-align: left")
                             .arg(linkColour.name()));
    // This runs after every widget exists, so each current child plus the dialog itself sends its
    // key events through eventFilter first; a widget created later would not be filtered.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    installEventFilter(this);
}

// Keys do nothing here, but those that move between the buttons and press one: a keyboard
// alone must still be able to leave the window.
bool frmAbout::eventFilter(QObject* watched, QEvent* event) {
    // Both press and release are checked; returning true consumes the event, so letters, arrows
    // and the like never reach any widget.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Space &&
            key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// An etched frame around the logo and etched lines between the blocks of text.
void frmAbout::paintEvent(QPaintEvent* event) {
    // Base painting comes first, so the frame and lines land on top of the background.
    QDialog::paintEvent(event);
    QPainter p(this);
    // The frame sits 2 pixels outside the logo: a dark rectangle, then a white one shifted by
    // (1,1), which gives the etched look.
    const QRect r = logo_->geometry().adjusted(-2, -2, 2, 2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(r);
    p.setPen(Qt::white);
    p.drawRect(r.translated(1, 1));
    for (const QWidget* w : {lblVeja_, cmdVerificVersao_}) {
        // Each line is 7 pixels above its widget and runs from x=10 to width()-10, dark with a
        // white line one pixel below.
        const int y = w->y() - 7;
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(10, y, width() - 10, y);
        p.setPen(Qt::white);
        p.drawLine(10, y + 1, width() - 10, y + 1);
    }
}

void frmAbout::lblLink() {
    ui_.openUrl(QUrl(QStringLiteral("https://") + kProgramPage));
}

void frmAbout::lblEmail() {
    // A mailto address with a fixed subject, opened through ui::Ui like the page link.
    ui_.openUrl(
        QUrl(QStringLiteral("mailto:") + kContactAddress + QStringLiteral("?Subject=Vindrel")));
}

void frmAbout::cmdVerificVersao() {
    // The value is trimmed, so a key holding only spaces counts as unset, and the user is told
    // about the key instead.
    const QString page = settings::readText(kVersionCheckKey, QString()).trimmed();
    if (page.isEmpty()) {
        ui_.inform(QStringLiteral("Nenhum endereço para verificar a versão está configurado.") +
                   QChar(13) + QStringLiteral("O administrador pode informá-lo na chave ") +
                   kVersionCheckKey + QStringLiteral(" da configuração."));
        return;
    }
    // The count is a 16-bit number: anything else starts again from 0.
    int n = settings_.qtd_checagem;
    if (n < 0 || n >= 32767) n = 0;
    // The new count is stored before the page is opened.
    settings_.write_qtd_checagem(n + 1);
    ui_.openUrl(versionCheckUrl(page, n + 1));
}

}  // namespace shell
