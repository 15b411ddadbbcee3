// Every widget of the person screen at its designed place (pixels of the window's area under the
// menu bar), with the small corrections that let every value read well on the themed window.
#include "people/screen_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "ground/text_rules/text_rules.h"
#include "middle/theme/placed.h"
#include "people/masked_edit.h"

namespace people {

namespace {

// Every plain text input is 20 pixels high; only place and width vary.
QLineEdit* edit(QWidget* p, const char* name, int x, int y, int w) {
    return theme::placed<QLineEdit>(p, name, x, y, w, 20);
}

// A title that ends where its input begins, half a title height lower than the input's top.
QLabel* titleBeside(QWidget* p, const char* name, const QString& text, QWidget* input) {
    auto* l = new QLabel(text, p);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    l->setContentsMargins(0, 0, 8, 0);  // room for the mark beside the name input
    l->adjustSize();
    const int h = l->height();
    // The label is placed by its size after adjustSize: a label 16 pixels high and 50 wide beside
    // an input at (96, 74) goes to (46, 82), its right edge on the input's left edge.
    l->move(input->x() - l->width(), input->y() + qRound(h / 2.0));
    l->setBuddy(input);
    return l;
}
// A title that always stands above its input, one pixel between them.
QLabel* titleAbove(QWidget* p, const char* name, const QString& text, QWidget* input) {
    auto* l = new QLabel(text, p);
    l->setObjectName(QString::fromLatin1(name));
    l->adjustSize();
    // A label 16 pixels high above an input at y 74 goes to y 57.
    l->move(input->x(), input->y() - l->height() - 1);
    l->setBuddy(input);
    return l;
}

void buildInputs(QWidget* c, ScreenWidgets& w) {
    // One mask string serves both date inputs.
    const QString dateMask = QString(text_rules::kDateMask);

    // Row 0: the number and the registration date (labels, not inputs).
    w.lblNseq = theme::placed<QLabel>(c, "lblNseq", 96, 42, 72, 16);
    w.lblDtCadastro = theme::placed<QLabel>(c, "lblDtCadastro", 258, 42, 80, 16);
    // The number and date are shown framed, sunken and centred, like read-only fields.
    for (QLabel* l : {w.lblNseq, w.lblDtCadastro}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setAlignment(Qt::AlignCenter);
        // The theme writes these values in black: they need a light field under them.
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        // Gives a light grey field under the black values; autofill must be on for the palette's
        // window colour to be painted.
        p.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
        l->setPalette(p);
    }
    w.lblCadastro = new QLabel(QStringLiteral("Cadastro n°:"), c);
    w.lblCadastro->setObjectName(QStringLiteral("lblCadastro"));
    w.lblCadastro->adjustSize();
    // Titles are sized first so that their width is known, then end 4 pixels before their field on
    // the same line: an 80-pixel title before lblNseq at x 96 starts at 12.
    w.lblCadastro->move(w.lblNseq->x() - w.lblCadastro->width() - 4, 42);
    w.lblDtInclusao = new QLabel(QStringLiteral("Desde:"), c);
    w.lblDtInclusao->setObjectName(QStringLiteral("lblDtInclusao"));
    w.lblDtInclusao->adjustSize();
    w.lblDtInclusao->move(w.lblDtCadastro->x() - w.lblDtInclusao->width() - 4, 42);

    // Row 1
    w.txtNome = edit(c, "txtNome", 96, 74, 240);
    w.txtNascimento = MaskedEdit::placed(c, "txtNascimento", dateMask, 342, 74, 76);
    w.cmbSexo = theme::placed<QComboBox>(c, "cmbSexo", 424, 74, 48, 20);
    w.cmbSexo->addItems({QString(), QStringLiteral("M"), QStringLiteral("F")});
    // Index -1 shows no choice at all, unlike the empty first item at index 0.
    w.cmbSexo->setCurrentIndex(-1);
    w.lblNome = titleBeside(c, "lblNome", QStringLiteral("Nome:"), w.txtNome);
    w.lblDtNasc = titleAbove(c, "lblDtNasc", QStringLiteral("Nascimento"), w.txtNascimento);
    w.lblSexo = titleAbove(c, "lblSexo", QStringLiteral("Sexo"), w.cmbSexo);
    // A small mark beside the name, the one input a person cannot be saved without.
    w.shpNome = theme::placed<QFrame>(c, "shpNome", w.txtNome->x() - 2 - 4, 74, 4, 20);
    // Filled in yellow; without autofill the frame's palette colour would not be painted.
    w.shpNome->setAutoFillBackground(true);
    QPalette mark = w.shpNome->palette();
    mark.setColor(QPalette::Window, QColor(255, 221, 0));
    w.shpNome->setPalette(mark);

    // Row 2
    w.txtDesc = theme::placed<QPlainTextEdit>(c, "txtDesc", 96, 100, 376, 34);
    // Tab leaves the notes for the next input instead of typing a tab character.
    w.txtDesc->setTabChangesFocus(true);
    w.lblObs = titleBeside(c, "lblObs", QStringLiteral("Obs.:"), w.txtDesc);

    // Row 3
    w.cmbLogr = theme::placed<QComboBox>(c, "cmbLogr", 96, 154, 62, 20);
    w.txtEnder = edit(c, "txtEnder", 162, 154, 178);
    w.txtNumeroCasa = edit(c, "txtNumeroCasa", 344, 154, 56);
    w.txtComplemento = edit(c, "txtComplemento", 404, 154, 68);
    // The address title stands beside the street-type box, the row's first widget.
    w.lblEnder = titleBeside(c, "lblEnder", QStringLiteral("Endereço:"), w.cmbLogr);
    w.lblNumRua = titleAbove(c, "lblNumRua", QStringLiteral("Número"), w.txtNumeroCasa);
    w.lblCompl = titleAbove(c, "lblCompl", QStringLiteral("Compl."), w.txtComplemento);
    // The street input has no title of its own; this name gives it one for screen readers.
    w.txtEnder->setAccessibleName(QStringLiteral("Rua"));

    // Rows 4 to 15, 23 pixels apart.
    const int y4 = 178, step = 23;
    // rowY(4) is 178, rowY(5) is 201 and rowY(15) is 431.
    auto rowY = [&](int r) { return y4 + (r - 4) * step; };
    w.txtBairro = edit(c, "txtBairro", 96, rowY(4), 150);
    w.txtCidade = edit(c, "txtCidade", 306, rowY(4), 166);
    w.lblBairro = titleBeside(c, "lblBairro", QStringLiteral("Bairro:"), w.txtBairro);
    w.lblCidade = titleBeside(c, "lblCidade", QStringLiteral("Cidade:"), w.txtCidade);

    w.txtCep =
        MaskedEdit::placed(c, "txtCep", QString(text_rules::kPostalCodeMask), 96, rowY(5), 72);
    w.txtEstado = edit(c, "txtEstado", 200, rowY(5), 28);
    w.txtPais = edit(c, "txtPais", 262, rowY(5), 100);
    w.txtDDD = edit(c, "txtDDD", 424, rowY(5), 48);
    w.lblCep = titleBeside(c, "lblCep", QStringLiteral("CEP:"), w.txtCep);
    w.lblUf = titleBeside(c, "lblUf", QStringLiteral("UF:"), w.txtEstado);
    w.lblPais = titleBeside(c, "lblPais", QStringLiteral("País:"), w.txtPais);
    w.lblDdd = titleBeside(c, "lblDdd", QStringLiteral("DDD:"), w.txtDDD);
    // The country input stood against the state input's end, its title over both.
    {
        // Keeps the country input's right edge and moves its left edge right when needed, so that
        // the state input, the country title and a 4-pixel gap fit before it. With the state
        // ending at 228 and a 30-pixel title, max(262, 262) moves nothing; a 40-pixel title gives
        // 272 and a width of 90.
        const int right = w.txtPais->x() + w.txtPais->width();
        const int left = std::max(w.txtPais->x(),
                                  w.txtEstado->x() + w.txtEstado->width() + w.lblPais->width() + 4);
        w.txtPais->setGeometry(left, w.txtPais->y(), right - left, w.txtPais->height());
        // The title follows the new left edge.
        w.lblPais->move(left - w.lblPais->width(), w.lblPais->y());
    }

    const QString phone = QStringLiteral("☎");
    const QString dial = QStringLiteral("Discar");
    w.txtTel = edit(c, "txtTel", 96, rowY(6), 118);
    // Each dial button is 22 pixels wide, just right of its phone input: 96 + 118 = 214, then two
    // pixels of gap, so the button is at 216.
    w.cmdDiscar1 = theme::placedButton(c, "cmdDiscar1", phone, 216, rowY(6), 22, 20, dial);
    w.txttel2 = edit(c, "txttel2", 306, rowY(6), 118);
    w.cmdDiscar2 = theme::placedButton(c, "cmdDiscar2", phone, 426, rowY(6), 22, 20, dial);
    w.lblTel1 = titleBeside(c, "lblTel1", QStringLiteral("Telefone:"), w.txtTel);
    w.lblTel2 = titleBeside(c, "lblTel2", QStringLiteral("Tel. 2:"), w.txttel2);

    w.txtCelular = edit(c, "txtCelular", 96, rowY(7), 118);
    w.cmdDiscar3 = theme::placedButton(c, "cmdDiscar3", phone, 216, rowY(7), 22, 20, dial);
    w.txtFax = edit(c, "txtFax", 306, rowY(7), 118);
    w.cmdT1 = theme::placedButton(c, "cmdT1", QStringLiteral("1"), 426, rowY(7), 22, 20);
    // The copy buttons sit where a dial button would be on row 7, 24 pixels apart.
    w.cmdT2 = theme::placedButton(c, "cmdT2", QStringLiteral("2"), 450, rowY(7), 22, 20);
    w.lblCel = titleBeside(c, "lblCel", QStringLiteral("Celular:"), w.txtCelular);
    w.lblFax = titleBeside(c, "lblFax", QStringLiteral("Fax:"), w.txtFax);

    w.txtEmail = edit(c, "txtEmail", 96, rowY(8), 328);
    // The mail button takes the same right-hand column at x 426.
    w.cmdContatoEnvEmail = theme::placedButton(c, "cmdContatoEnvEmail", QStringLiteral("@"), 426,
                                               rowY(8), 22, 20, QStringLiteral("Enviar e-mail"));
    w.lblEmail = titleBeside(c, "lblEmail", QStringLiteral("E-mail:"), w.txtEmail);

    w.txtMatricula = edit(c, "txtMatricula", 96, rowY(9), 110);
    w.txtdtAdmissao = MaskedEdit::placed(c, "txtdtAdmissao", dateMask, 306, rowY(9), 76);
    // The 16-pixel box is lowered 2 pixels to sit centred in the 20-pixel row.
    w.chkSel = theme::placed<QCheckBox>(c, "chkSel", 456, rowY(9) + 2, 16, 16);
    w.lblMatricula = titleBeside(c, "lblMatricula", QStringLiteral("Matrícula:"), w.txtMatricula);
    w.lblAdesao = titleBeside(c, "lblAdesao", QStringLiteral("Adesão:"), w.txtdtAdmissao);
    w.lblMarcado = new QLabel(QStringLiteral("Marcado:"), c);
    w.lblMarcado->setObjectName(QStringLiteral("lblMarcado"));
    w.lblMarcado->adjustSize();
    // The title is placed by hand, ending 2 pixels before the box and lowered 3 pixels to line up
    // with it.
    w.lblMarcado->move(w.chkSel->x() - w.lblMarcado->width() - 2, rowY(9) + 3);
    w.lblMarcado->setBuddy(w.chkSel);
    w.chkSel->setAccessibleName(QStringLiteral("Marcado"));

    // Twelve fields in six rows: odd numbers at x 96, even ones at x 322, so fields 1 and 2 share
    // row 10 and fields 11 and 12 share row 15.
    for (int i = 1; i <= 12; ++i) {
        const int r = 10 + (i - 1) / 2;
        const int x = (i % 2) ? 96 : 322;
        const QByteArray name = "txtCampo" + QByteArray::number(i);
        // The arrays count from 0, while the names and captions count from 1.
        w.txtCampo[size_t(i - 1)] = edit(c, name.constData(), x, rowY(r), 150);
        const QByteArray label = "lblCampo" + QByteArray::number(i);
        w.lblCampo[size_t(i - 1)] = titleBeside(
            c, label.constData(), QStringLiteral("campo%1:").arg(i), w.txtCampo[size_t(i - 1)]);
    }
}

void buildGroups(QWidget* grupos, ScreenWidgets& w) {
    // Coordinates here are relative to the groups frame, not the window's area.
    w.lstGrupos = theme::placed<QListWidget>(grupos, "lstGrupos", 12, 4, 170, 70);
    w.lstGrupos->setAccessibleName(QStringLiteral("Grupos da pessoa"));
    w.cmbGrupos = theme::placed<QComboBox>(grupos, "cmbGrupos", 188, 4, 150, 22);
    w.cmbGrupos->setAccessibleName(QStringLiteral("Grupos"));
    w.cmdGrupoEntrar = theme::placedButton(grupos, "cmdGrupoEntrar",
                                           QStringLiteral("Entrar no grupo"), 188, 30, 108, 22);
    w.cmdGrupoSair = theme::placedButton(grupos, "cmdGrupoSair", QStringLiteral("Sair do grupo"),
                                         188, 54, 108, 22);
    w.cmdGrupos = theme::placedButton(grupos, "cmdGrupos", QStringLiteral("Grupos..."), 342, 4, 70,
                                      22, QStringLiteral("Editar os grupos"));
}

void buildCounter(QWidget* total, ScreenWidgets& w) {
    w.pwbTotal = theme::placed<QLabel>(total, "pwbTotal", 6, 4, 122, 30);
    w.pwbTotal->setFrameShape(QFrame::Panel);
    w.pwbTotal->setFrameShadow(QFrame::Sunken);
    w.pwbTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    w.pwbTotal->setAccessibleName(QStringLiteral("Nenhuma pessoa"));  // then the counter's words
    // A bold 10-point monospaced face keeps the counter's digits in fixed columns.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    mono.setBold(true);
    w.pwbTotal->setFont(mono);
    // Fitted after the face is set, since fitCounterFont shrinks from the label's current font.
    fitCounterFont(w.pwbTotal);
}

void buildSearch(QWidget* proc, ScreenWidgets& w) {
    w.txtProcurar = theme::placed<QLineEdit>(proc, "txtProcurar", 12, 6, 114, 22);
    w.txtProcurar->setMaxLength(60);
    w.txtProcurar->setAccessibleName(QStringLiteral("Procurar"));
    w.cmdProcurar =
        theme::placedButton(proc, "cmdProcurar", QStringLiteral("Obs"), 8, 32, 36, 24,
                            QStringLiteral("Procurar por uma observação  igual a digitada"));
    w.cmdBuscar = theme::placedButton(proc, "cmdBuscar", QStringLiteral("Busca"), 48, 32, 38, 24,
                                      QStringLiteral("Procurar"));
    w.cmdProcurarProximo =
        theme::placedButton(proc, "cmdProcurarProximo", QStringLiteral("Próx."), 88, 32, 38, 24,
                            QStringLiteral("Buscar o próximo (Ctrl+G)"));
    // Each column option has a caption and a tooltip; the empty tooltip leaves the name option
    // without one.
    const char* optCaptions[4][2] = {{"nome", ""},
                                     {"obser.", "observação"},
                                     {"n°cad.", "número Cadastro"},
                                     {"matric.", "matrícula"}};
    auto* columns = new QButtonGroup(proc);
    for (int i = 0; i < 4; ++i) {
        // Two options per row: 0 and 1 at y 62, 2 and 3 at y 84, at x 12 or 72. The shared name
        // given here is replaced by an indexed one.
        auto* o = theme::placed<QRadioButton>(proc, "optProcurarCampo", 12 + (i % 2) * 60,
                                              62 + (i / 2) * 22, 60, 20);
        o->setObjectName(QStringLiteral("optProcurarCampo_%1").arg(i));
        o->setProperty("index", i);
        o->setText(QString::fromUtf8(optCaptions[i][0]));
        if (*optCaptions[i][1]) o->setToolTip(QString::fromUtf8(optCaptions[i][1]));
        // The group makes the four exclusive and gives each its index as id.
        columns->addButton(o, i);
        w.optProcurarCampo[size_t(i)] = o;
    }
    // The four move buttons, 28 pixels each, touch end to end from x 12 to 124.
    w.CmdNavegPri = theme::placedButton(proc, "CmdNavegPri", QStringLiteral("|◀"), 12, 112, 28, 26,
                                        QStringLiteral("Primeira pessoa (Home)"));
    w.CmdNavegAnt = theme::placedButton(proc, "CmdNavegAnt", QStringLiteral("◀"), 40, 112, 28, 26,
                                        QStringLiteral("Pessoa anterior (Page Up)"));
    w.CmdNavegProx = theme::placedButton(proc, "CmdNavegProx", QStringLiteral("▶"), 68, 112, 28, 26,
                                         QStringLiteral("Pessoa seguinte (Page Down)"));
    w.CmdNavegUlt = theme::placedButton(proc, "CmdNavegUlt", QStringLiteral("▶|"), 96, 112, 28, 26,
                                        QStringLiteral("Última pessoa (End)"));
    w.CmdNavegPri->setAccessibleName(QStringLiteral("Primeira pessoa"));
    w.CmdNavegAnt->setAccessibleName(QStringLiteral("Pessoa anterior"));
    w.CmdNavegProx->setAccessibleName(QStringLiteral("Pessoa seguinte"));
    w.CmdNavegUlt->setAccessibleName(QStringLiteral("Última pessoa"));
    // Listing names spans the same 114 pixels as the search input above.
    w.cmdListar = theme::placedButton(proc, "cmdListar", QStringLiteral("Listar nomes"), 12, 146,
                                      114, 24, QStringLiteral("Listar nomes (F12)"));

    // The match mode: two options of their own group, apart from the column options.
    auto* modes = new QButtonGroup(proc);
    const char* const captions[] = {"a partir do inicio.", "em qualquer parte."};
    QFont small = proc->font();
    small.setPixelSize(11);
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(QString::fromLatin1(captions[i]), proc);
        o->setObjectName(QStringLiteral("optProcurar_%1").arg(i));
        o->setProperty("index", i);
        // Stacked 20 pixels apart under the list button, at y 174 and 194.
        o->setGeometry(8, 174 + i * 20, 124, 20);
        o->setFont(small);
        modes->addButton(o, i);
        w.optProcurar[size_t(i)] = o;
    }
    // Matching from the start is chosen until the user picks otherwise.
    w.optProcurar[0]->setChecked(true);

    // Short captions in tight buttons: a smaller face keeps them whole.
    QFont tight = proc->font();
    tight.setPixelSize(10);
    for (QPushButton* b : {w.cmdProcurar, w.cmdBuscar, w.cmdProcurarProximo}) b->setFont(tight);
}

void buildRecordButtons(QWidget* reg, ScreenWidgets& w) {
    // The three record buttons touch, 24 pixels apart and each 24 high.
    w.cmdNovo = theme::placedButton(reg, "cmdNovo", QStringLiteral("Novo"), 12, 4, 104, 24,
                                    QStringLiteral("Nova pessoa (Alt+N)"));
    w.cmdGravar = theme::placedButton(reg, "cmdGravar", QStringLiteral("Salvar"), 12, 28, 104, 24,
                                      QStringLiteral("Salvar alterações (Alt+S)"));
    w.cmdExcluir = theme::placedButton(reg, "cmdExcluir", QStringLiteral("Excluir"), 12, 52, 104,
                                       24, QStringLiteral("Excluir esta pessoa (Del)"));
    // Help sits at y 128, leaving a gap under the three record buttons at 4, 28 and 52.
    w.cmdAjuda = theme::placedButton(reg, "cmdAjuda", QStringLiteral("Ajuda"), 12, 128, 104, 22,
                                     QStringLiteral("Ajuda (F1)"));
}

}  // namespace

// Shrinks the label's font a pixel at a time until kWidestCounter fits the contents width, less
// the margin on both sides and 4 spare pixels. It stops at 6 pixels even if the counter still does
// not fit.
void fitCounterFont(QLabel* banner) {
    QFont f = banner->font();
    const QString widest = QString::fromLatin1(kWidestCounter);
    const int room = banner->contentsRect().width() - 2 * banner->margin() - 4;
    // From the designed face down, the first size that shows the widest counter whole.
    if (f.pixelSize() <= 0) f.setPixelSize(QFontMetrics(f).height());
    while (f.pixelSize() > 6 && QFontMetrics(f).horizontalAdvance(widest) > room)
        f.setPixelSize(f.pixelSize() - 1);
    banner->setFont(f);
}

// Fills the pointers part by part, each part in its own frame, then sets the hover texts and
// accessible names that span parts. The struct starts value-initialised, so pointers that no part
// sets stay null.
ScreenWidgets buildScreen(const ScreenFrame& frame) {
    ScreenWidgets w{};
    buildInputs(frame.client, w);
    buildGroups(frame.picGrupos, w);
    buildCounter(frame.picTotal, w);
    buildSearch(frame.picProcurar, w);
    buildRecordButtons(frame.picRegistros, w);

    // The texts the buttons show on hovering.
    const QString copy =
        QStringLiteral("Clique aqui para copiar o número do telefone para este campo.");
    w.cmdT1->setToolTip(copy);
    w.cmdT2->setToolTip(copy);
    // The names say which input each copy fills, as cmdT1 and cmdT2 do in the saving code: the
    // phone to the fax and to the cellular.
    w.cmdT1->setAccessibleName(QStringLiteral("Copiar o telefone para o fax"));
    w.cmdT2->setAccessibleName(QStringLiteral("Copiar o telefone para o celular"));
    w.cmdContatoEnvEmail->setToolTip(QStringLiteral("Enviar e-mail"));
    w.cmdContatoEnvEmail->setAccessibleName(QStringLiteral("Enviar e-mail"));
    // The three dial buttons get the same accessible name.
    for (QPushButton* b : {w.cmdDiscar1, w.cmdDiscar2, w.cmdDiscar3}) {
        b->setToolTip(QStringLiteral("Vorode"));
        b->setAccessibleName(QStringLiteral("Discar"));
    }
    w.cmdAjuda->setToolTip(QStringLiteral("AJUDA desta tela"));
    return w;
}

}  // namespace people
