/*
 * "Initial tips" dialog: fixed paragraphs in a word-wrapped label on a panel that slides inside a
 * clipped area of fixed size. The panel's y position is always the negative of the scroll bar's
 * value. Moving the scroll bar calls placePanel(-v); the up and down buttons move the panel by
 * kStep and then set the scroll bar. Leaving with the box ticked writes the setting that stops the
 * dialog from showing again.
 */
#include "shell/frm_dicas.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "ground/settings/settings.h"
#include "middle/theme/theme.h"

namespace shell {

namespace {
// kScrollMaximum is both the scroll bar's maximum and the extra height given to the panel, so the
// panel still covers the area when scrolled fully down.
constexpr int kStep = 300;
constexpr int kScrollMaximum = 800;
constexpr int kAreaHeight = 220;
}  // namespace

QString frmDicas::tipsText() {
    static const char* const paragraphs[] = {
        "     Este programa é bastante intuitivo de se usar. Mas se tiver alguma dúvida ou para "
        "tirar maior proveito consulte a Ajuda on line.",
        "     A Ajuda on line agora encontra-se no site, assim como várias outras informações "
        "sobre este programa.",
        "     Se precisar de suporte técnico ou simplesmente para entrar em contato, use o "
        "formulário no site.",
        "     Sempre queremos ouvir sua opinião, críticas e sugestões. Testemunhos e "
        "contribuições podem ser colocadas no site.",
        "     Conheça também o Zoridova, que disca para os telefones das pessoas pelo modem, e o "
        "Vintrop, que extrai endereços de e-mail de qualquer arquivo de texto para importá-los "
        "aqui. Os dois acompanham este programa e são livres, como ele.",
        "     Faça bom proveito."};
    // Paragraphs are joined with "\r\r", none before the first or after the last; the constructor
    // turns each '\r' into '\n' for the label.
    QString text;
    for (const char* p : paragraphs) {
        if (!text.isEmpty()) text += QStringLiteral("\r\r");
        text += QString::fromUtf8(p);
    }
    return text;
}

frmDicas::frmDicas(settings::Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("frmDicas"));
    setWindowTitle(QStringLiteral("Dicas Iniciais"));
    auto* title = new QLabel(QStringLiteral("Dicas Iniciais"), this);
    title->setObjectName(QStringLiteral("Label7"));
    auto* header = new QLabel(QStringLiteral("Benvindo ao TELMORA"), this);
    header->setObjectName(QStringLiteral("lblHeader"));
    QFont big = header->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    header->setFont(big);

    // The text panel moves inside a fixed area that clips it.
    area_ = new QWidget(this);
    // area_ has no layout, so its child panel keeps the size it is given and is clipped to the 420
    // by 220 area.
    area_->setFixedSize(420, kAreaHeight);
    pnlTexto_ = new QWidget(area_);
    pnlTexto_->setObjectName(QStringLiteral("pnlTexto"));
    label1_ = new QLabel(pnlTexto_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setWordWrap(true);
    label1_->setText(QString(tipsText()).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    label1_->setFixedWidth(400);
    // With a fixed width and word wrap set first, adjustSize gives the height of the wrapped text.
    label1_->adjustSize();
    // Example: a label 500 high gives a panel 500+800=1300 high; a label 100 high still gives
    // 220+800=1020.
    pnlTexto_->resize(410, qMax(label1_->height(), kAreaHeight) + kScrollMaximum);

    vScroll1_ = new QScrollBar(Qt::Vertical, this);
    vScroll1_->setObjectName(QStringLiteral("VScroll1"));
    vScroll1_->setAccessibleName(QStringLiteral("Rolar o texto"));
    vScroll1_->setFixedHeight(kAreaHeight);

    auto symbolButton = [this](const char* name, QStyle::StandardPixmap icon, const char* tip) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromUtf8(tip));
        b->setAccessibleName(QString::fromUtf8(tip));
        return b;
    };
    auto* mais = symbolButton("cmdMais", QStyle::SP_ArrowUp, "Clique para subir o texto");
    auto* menos = symbolButton("cmdMenos", QStyle::SP_ArrowDown, "Clique para descer o texto");
    auto* voltar =
        symbolButton("cmdVoltar", QStyle::SP_DialogOkButton, "Voltar para tela principal");
    chkMostrar_ = new QCheckBox(QStringLiteral("Não mostrar esta tela de novo"), this);
    chkMostrar_->setObjectName(QStringLiteral("chkMostrar"));

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(area_);
    textRow->addWidget(vScroll1_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(mais);
    buttons->addWidget(menos);
    buttons->addStretch();
    textRow->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chkMostrar_);
    bottom->addStretch();
    bottom->addWidget(voltar);
    auto* all = new QVBoxLayout(this);
    all->addWidget(title);
    all->addWidget(header);
    all->addLayout(textRow);
    all->addLayout(bottom);

    // Loading: the panel at the top, the scroll bar's maximum 800.
    placePanel(0);
    vScroll1_->setMinimum(0);
    vScroll1_->setMaximum(kScrollMaximum);
    // Both signals call placePanel with the same value; placing the panel twice at one position
    // changes nothing.
    connect(vScroll1_, &QScrollBar::valueChanged, this, [this](int v) { placePanel(-v); });
    connect(vScroll1_, &QScrollBar::sliderMoved, this, [this](int v) { placePanel(-v); });
    connect(mais, &QPushButton::clicked, this, &frmDicas::cmdMais);
    connect(menos, &QPushButton::clicked, this, &frmDicas::cmdMenos);
    connect(voltar, &QPushButton::clicked, this, &frmDicas::cmdVoltar);
    voltar->setDefault(true);
    theme::Aplica_Cores(this, title, theme::Cores::of(settings.cor_fundo, settings.cor_frente));
}

int frmDicas::panelTop() const {
    return pnlTexto_->y();
}

void frmDicas::placePanel(int top) {
    pnlTexto_->move(0, top);
}

// A step that does not fit whole is not taken.
void frmDicas::cmdMais() {
    const int top = panelTop() + kStep;
    // From top 0, one step gives 300, which is above the minimum 0, so nothing moves; from -300 it
    // reaches 0.
    if (top > vScroll1_->minimum()) return;
    placePanel(top);
    vScroll1_->setValue(-top);
}

void frmDicas::cmdMenos() {
    const int top = panelTop() - kStep;
    // Steps go 0, -300, -600; -900 is past -800 and is refused, so the buttons alone stop at -600,
    // while the scroll bar reaches -800.
    if (top < -vScroll1_->maximum()) return;
    // setValue also emits valueChanged, which places the panel again at the same top.
    placePanel(top);
    vScroll1_->setValue(-top);
}

void frmDicas::cmdVoltar() {
    // An unticked box leaves the setting as it was.
    if (chkMostrar_->isChecked()) settings_.write_dicas_iniciais(false);
    accept();
}

}  // namespace shell
