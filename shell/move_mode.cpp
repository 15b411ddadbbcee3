// The main window's own layout commands: move mode and the dragging of the nine panels, the
// caption mode of the person inputs, the toolbar keys of the frame, and the shortcut page.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <cmath>

#include "middle/frame/frame.h"
#include "middle/ui/ui.h"
#include "people/masked_edit.h"
#include "people/person_screen.h"
#include "people/screen_layout.h"
#include "shell/entrada_layout.h"
#include "shell/frm_entrada.h"

namespace shell {

namespace {

// A title label paired with the input it names. Every layout places the title from the input's
// position and from the title's own size.
struct Title {
    QLabel* title;
    QWidget* input;
};
// One row of person inputs: what moves, the titles the mode places, the titles always above.
struct CaptionRow {
    // All inputs of a row get the same vertical shift, so the row keeps its shape.
    QList<QWidget*> inputs;
    // These titles go to the left of their input when caption mode is off, and above it when the
    // mode is on.
    QList<Title> byMode;
    // These titles stay above their input in both modes. Only their y follows the input: the
    // title's height plus one pixel above it.
    QList<Title> above;
};

// The rows are listed top to bottom: nine fixed rows, then the free fields. A row's index sets how
// far its inputs move in Muda_Captions, so the order of this list is part of the layout.
QList<CaptionRow> captionRows(const people::ScreenWidgets& p) {
    QList<CaptionRow> rows = {
        {{p.txtNome, p.txtNascimento, p.cmbSexo},
         {{p.lblNome, p.txtNome}},
         {{p.lblDtNasc, p.txtNascimento}, {p.lblSexo, p.cmbSexo}}},
        {{p.txtDesc}, {{p.lblObs, p.txtDesc}}, {}},
        {{p.cmbLogr, p.txtEnder, p.txtNumeroCasa, p.txtComplemento},
         {{p.lblEnder, p.cmbLogr}},
         {{p.lblNumRua, p.txtNumeroCasa}, {p.lblCompl, p.txtComplemento}}},
        {{p.txtBairro, p.txtCidade}, {{p.lblBairro, p.txtBairro}, {p.lblCidade, p.txtCidade}}, {}},
        {{p.txtCep, p.txtEstado, p.txtPais, p.txtDDD},
         {{p.lblCep, p.txtCep},
          {p.lblUf, p.txtEstado},
          {p.lblPais, p.txtPais},
          {p.lblDdd, p.txtDDD}},
         {}},
        {{p.txtTel, p.txttel2}, {{p.lblTel1, p.txtTel}, {p.lblTel2, p.txttel2}}, {}},
        {{p.txtCelular, p.txtFax}, {{p.lblCel, p.txtCelular}, {p.lblFax, p.txtFax}}, {}},
        {{p.txtEmail}, {{p.lblEmail, p.txtEmail}}, {}},
        {{p.txtMatricula, p.txtdtAdmissao, p.chkSel},
         {{p.lblMatricula, p.txtMatricula}, {p.lblAdesao, p.txtdtAdmissao}},
         {}},
    };
    // The twelve free fields go two to a row, pairing 0 with 1 up to 10 with 11. That makes six
    // rows after the nine fixed ones, fifteen in all.
    for (int i = 0; i < 12; i += 2)
        rows.append({{p.txtCampo[size_t(i)], p.txtCampo[size_t(i + 1)]},
                     {{p.lblCampo[size_t(i)], p.txtCampo[size_t(i)]},
                      {p.lblCampo[size_t(i + 1)], p.txtCampo[size_t(i + 1)]}},
                     {}});
    return rows;
}

// Moves a widget vertically by dy and leaves its x unchanged.
void moveBy(QWidget* w, int dy) {
    w->move(w->x(), w->y() + dy);
}

// The shortcut page's groups: title, then key and text of each line.
struct KeyLine {
    const char* key;
    const char* text;
};
// Each group is written as one title row followed by its lines, in the order listed.
struct KeyGroup {
    const char* title;
    std::initializer_list<KeyLine> lines;
};

}  // namespace

// The design's titles stand where the layout without caption mode puts them, so that switching
// the mode twice gives back exactly the same window.
void frmEntrada::placeTitlesBeside() {
    const people::ScreenWidgets& p = screen_->widgets();
    const int h = p.lblCadastro->height();
    // With h = 13 the value is -6.5, which rounds to -6, so each title lands 6 pixels below its
    // input's top. Muda_Captions uses the same value when the mode is off.
    const int o = int(std::nearbyint(-h / 2.0));  // half to even
    p.lblCadastro->move(p.lblNseq->x() - p.lblCadastro->width(), p.lblCadastro->y());
    p.lblDtInclusao->move(p.lblDtCadastro->x() - p.lblDtInclusao->width(), p.lblDtInclusao->y());
    // No input moves here. Only titles are placed, relative to wherever the inputs now stand.
    for (const CaptionRow& row : captionRows(p)) {
        for (const Title& t : row.byMode)
            t.title->move(t.input->x() - t.title->width(), t.input->y() - o);
        for (const Title& t : row.above)
            t.title->move(t.title->x(), t.input->y() - t.title->height() - 1);
    }
    // The name shape sits 2 pixels left of the name input, level with its top.
    p.shpNome->move(p.txtNome->x() - 2 - p.shpNome->width(), p.txtNome->y());
    p.lblMarcado->move(p.lblMarcado->x(), p.chkSel->y());
    captionLayout_ = false;
}

void frmEntrada::Muda_Captions() {
    const people::ScreenWidgets& p = screen_->widgets();
    // toolbarKey flips this setting before calling. Calling again without flipping it would shift
    // every input a second time in the same direction.
    const bool on = context_.settings.caption_sobre;
    const int h = p.lblCadastro->height();
    // Turning the mode on moves row r of captionRows down by 15 + (r + 1) × 10: 25 pixels for the
    // name row and 165 for the last free-field row. Turning it off applies exactly the negatives,
    // so on and then off gives back the original positions.
    const int s = on ? 15 : -15;
    const int d = on ? 10 : -10;
    const int k = on ? 0 : 1;
    // When the mode is on, a title takes its input's x and sits h + 1 pixels above the input's top
    // (14 for h = 13). When it is off, the title's right edge meets the input's left edge, with
    // the same vertical offset as in placeTitlesBeside.
    const int o = on ? h + 1 : int(std::nearbyint(-h / 2.0));
    // Row 0: the number and the registration date.
    moveBy(p.lblNseq, s);
    moveBy(p.lblDtCadastro, s);
    // The row 0 titles are placed from the labels that were just moved, so the two moveBy calls
    // must come first.
    p.lblCadastro->move(p.lblNseq->x() - k * p.lblCadastro->width(), p.lblCadastro->y());
    p.lblDtInclusao->move(p.lblDtCadastro->x() - k * p.lblDtInclusao->width(),
                          p.lblDtInclusao->y());
    const QList<CaptionRow> rows = captionRows(p);
    for (int r = 0; r < rows.size(); ++r) {
        for (QWidget* input : rows[r].inputs) moveBy(input, s + (r + 1) * d);
        for (const Title& t : rows[r].byMode)
            t.title->move(t.input->x() - k * t.title->width(), t.input->y() - o);
        // Titles that are always above are placed after their row's inputs have moved, so they
        // follow the new position.
        for (const Title& t : rows[r].above)
            t.title->move(t.title->x(), t.input->y() - t.title->height() - 1);
    }
    // The buttons take the top of the input they serve.
    for (QPushButton* b : {p.cmdDiscar1, p.cmdDiscar2}) b->move(b->x(), p.txtTel->y());
    p.cmdDiscar3->move(p.cmdDiscar3->x(), p.txtCelular->y());
    for (QPushButton* b : {p.cmdT1, p.cmdT2}) b->move(b->x(), p.txtFax->y());
    p.cmdContatoEnvEmail->move(p.cmdContatoEnvEmail->x(), p.txtEmail->y());
    // The name shape and the mark label follow the moved name and check inputs, as in
    // placeTitlesBeside.
    p.shpNome->move(p.txtNome->x() - 2 - p.shpNome->width(), p.txtNome->y());
    p.lblMarcado->move(p.lblMarcado->x(), p.chkSel->y());
    // Records which layout the titles now follow.
    captionLayout_ = on;
}

void frmEntrada::Mostra_Esconde_bolinhas_amarelas(bool show) {
    for (QLabel* handle : frame_.handles) {
        // raise() stacks each shown handle above its siblings so it stays visible.
        handle->setVisible(show);
        handle->raise();
    }
}

// Only one of MOVER and MOVERN shows at a time: MOVERN enters move mode and MOVER leaves it.
// POSICAO and CAPTION are enabled only inside the mode. Clearing dragged_ ends a drag that is
// still in progress.
void frmEntrada::setMoveMode(bool on) {
    toolAction("MOVER")->setVisible(on);
    toolAction("MOVERN")->setVisible(!on);
    toolAction("POSICAO")->setEnabled(on);
    toolAction("CAPTION")->setEnabled(on);
    frame_.tlb1->update();
    Mostra_Esconde_bolinhas_amarelas(on);
    moveMode_ = on;
    dragged_ = nullptr;
}

// Acts on the key string of a toolbar action; an unknown key does nothing.
void frmEntrada::toolbarKey(const QString& key) {
    if (key == QLatin1String("SAIR")) {
        close();
    } else if (key == QLatin1String("MOVERN")) {
        setMoveMode(true);
    } else if (key == QLatin1String("MOVER")) {
        setMoveMode(false);
    } else if (key == QLatin1String("CAPTION")) {
        // The setting is flipped first because Muda_Captions reads it to choose the direction.
        context_.settings.caption_sobre = !context_.settings.caption_sobre;
        Muda_Captions();
    } else if (key == QLatin1String("POSICAO")) {
        Posiciao_Objetos_Tela(QStringLiteral("Default"));
    }
}

// Works as an event filter, where true means the event was consumed. A left press on a listed
// panel, or on a child whose name starts with picBolinha_ and whose parent is a panel, starts a
// drag. Moves and the release then follow it until the release clears dragged_. Other events, and
// presses anywhere else, pass through.
bool frmEntrada::dragPanel(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress) {
        if (me->button() != Qt::LeftButton || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        // The panel itself or its handle; the controls inside a panel keep their clicks.
        QWidget* panel =
            w->objectName().startsWith(QLatin1String("picBolinha_")) ? w->parentWidget() : w;
        if (std::find(frame_.panels.begin(), frame_.panels.end(), panel) == frame_.panels.end())
            return false;
        dragged_ = panel;
        // The grab point inside the panel. Pressing at global (300, 200) on a panel whose corner
        // is at global (250, 180) gives (50, 20), so the panel keeps that point under the cursor
        // instead of jumping.
        dragOffset_ = me->globalPosition().toPoint() - panel->mapToGlobal(QPoint(0, 0));
        panel->raise();
        return true;
    }
    if (!dragged_) return false;
    // The cursor is mapped into the panel's parent and the offset is taken away. The release also
    // moves the panel once more before the drag ends.
    const QPoint at =
        dragged_->parentWidget()->mapFromGlobal(me->globalPosition().toPoint()) - dragOffset_;
    dragged_->move(at);
    if (type == QEvent::MouseButtonRelease) dragged_ = nullptr;
    return true;
}

// Writes the shortcut summary as an HTML table in the temp folder: two title rows, then each
// group's title row and one row per shortcut. When the file cannot be opened, the user is told why
// and nothing is written.
void frmEntrada::Teclas_de_Atalhos() {
    static const KeyGroup groups[] = {
        {"Letras + Alt",
         {{"Alt + N", "Novo nome"},
          {"Alt + S", "Salvar alterações"},
          {"Alt + I", "Incluir Foto"},
          {"Alt + E", "Editar Foto"},
          {"Alt + X", "Excluir Foto"},
          {"Alt + W", "Iniciar WebCam"},
          {"Alt + C", "Capturar Foto da WebCam"}}},
        {"Letras + Ctrl",
         {{"Ctrl + T", "Abre tela de configurações"},
          {"Ctrl + F", "Abre tela de filtragem"},
          {"Ctrl + A", "Marca todos os nomes"},
          {"Ctrl + E", "Desmarca todos"},
          {"Ctrl + Q", "Filtra os marcados"},
          {"Ctrl + D", "Desfiltra"},
          {"Ctrl + G", "Buscar o próximo"},
          {"Ctrl + P", "Abre o painel de gráficos"}}},
        {"Números + Ctrl", {{"Ctrl + 5", "Abre tela Operações em lote"}}},
        {"Teclas especiais",
         {{"Home", "Primeira pessoa"},
          {"End", "Última pessoa"},
          {"Page Down", "Pessoa Seguinte"},
          {"Page Up", "Pessoa Anterior"},
          {"Seta para cima", "Volta 3 pessoas"},
          {"Seta para baixo", "Avança 3 pessoas"},
          {"Ctrl + Seta Baixo", "Foto Seguinte (da mesma pessoa)"},
          {"Ctrl + Seta Cima", "Foto Anterior (da mesma pessoa)"},
          {"Del", "Exclui a pessoa atual (pede confirmação)"},
          {"Esc", "Sai do programa (se esta opção estiver marcada)"}}},
        {"Teclas de Função (F1 a F12)",
         {{"F1", "Ajuda"},
          {"F2", "Resumo dos atalhos"},
          {"F3", "Move o cursor para o campo Procurar (digite e tecle Enter para localizar)"},
          {"F4", "Move o cursor para os grupos existentes"},
          {"F5 a F8", "Coloca a pessoa atual no grupo associado a tecla, sem precisar salvar"},
          {"F9", "Marca/Desmarca sem precisar clicar em Salvar"},
          {"F10", "Alterna o tamanho da foto (Grande x Pequena)"},
          {"F11", "Envia e-mail"},
          {"F12", "Listar nomes"}}},
        {"Teclas de Função + Ctrl (F5 a F12)",
         {{"Ctrl + (F5 a F8)",
           "Retira a pessoa atual do grupo associado a tecla, sem precisar salvar"},
          {"Ctrl + F9", "Quadro Ocorrência"},
          {"Ctrl + F10", "Nova Ocorrência"},
          {"Ctrl + F11", "Salvar Ocorrência"},
          {"Ctrl + F12", "Lista Ocorrências"}}},
    };
    QString name = context_.folders.tempFolder + QStringLiteral("Teclas_de_Atalhos.htm");
    frame::OutputFile out;
    if (!out.Abre_Arquivo_Saida(name, context_.folders.dataFolder)) {
        context_.ui.inform(QStringLiteral("Não foi possível criar o arquivo ") + name +
                           QStringLiteral(" - ") + out.errorString());
        return;
    }
    for (const char* line :
         {"<html>", "<HEAD>", "<STYLE>",
          ".tit1 {FONT-WEIGHT: normal; FONT-SIZE: 14px; COLOR: #0707aa; FONT-FAMILY: Arial, "
          "Helvetica, sans-serif}",
          ".L1 {FONT-WEIGHT: normal; COLOR: #000000; font-family: Arial; font-size:11px; "
          "BACKGROUND-COLOR: #E2F0FA;}",
          ".L2 {FONT-WEIGHT: normal; COLOR: #000000; font-family: Arial; font-size: 11px; "
          "BACKGROUND-COLOR: #F5F9FC;}",
          ".table1 {FONT-SIZE: 10px; COLOR: #000000; FONT-FAMILY: Verdana, Arial, Helvetica, "
          "sans-serif; BACKGROUND-COLOR: #a0a9cd; border-color: #a0a0c0; border-style: solid}",
          ".col2  {BORDER-RIGHT-STYLE: solid;  BORDER-RIGHT-COLOR: #000000; "
          "border-RIGHT-width: 1px;}",
          "</STYLE>", "</HEAD>", "<table>"})
        out.writeLine(QString::fromUtf8(line));
    out.writeLine(QStringLiteral("<tr class='tit1'><td colspan=2>Teclas de Atalhos do ") +
                  frame::kProductName + QStringLiteral("</td>"));
    out.writeLine(QStringLiteral("<tr class='tit1'><td colspan=2>&nbsp;</td>"));
    for (const KeyGroup& g : groups) {
        out.writeLine(QStringLiteral("<tr class='tit1'><td colspan=2>") +
                      QString::fromUtf8(g.title) + QStringLiteral("</td>"));
        for (const KeyLine& l : g.lines)
            out.writeLine(QStringLiteral("<tr class='L1'><td>") + QString::fromUtf8(l.key) +
                          QStringLiteral("</td><td>") + QString::fromUtf8(l.text) +
                          QStringLiteral("</td></tr>"));
        // A blank spacer row follows only the function-key group. It is matched by the group's
        // title text, so changing that title drops the spacer.
        if (QByteArray(g.title) == "Teclas de Função (F1 a F12)")
            out.writeLine(QStringLiteral("<tr class='L1'><td td colspan=2>&nbsp;</td></tr>"));
    }
    out.writeLine(QStringLiteral("</table></html>"));
    // The file is closed with the same name and data folder it was opened with.
    out.Fecha_Arquivo_Saida(name, context_.folders.dataFolder, true, context_.ui);
}

}  // namespace shell
