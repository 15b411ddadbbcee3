/*
 * Runs the widget side of the person screen. The constructor builds the widgets from the frame,
 * then wires edit tracking, command buttons, input checks and the observation limit. Any edit
 * enables the save button, or the occurrence save button, unless the settings are read-only. The
 * controls_ lists are collected once by controlsOf and are the state shared by the other steps:
 * Mostra_Campos walks them to show or hide the person, and Limpa_Tela walks them to blank it.
 * fillChoosers fills the group, street-type and occurrence-type choosers from the open database,
 * and applyParameters titles the twelve free fields.
 */
#include "people/person_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/ui/ui.h"
#include "people/masked_edit.h"
#include "people/screen_layout.h"

namespace people {

PersonScreen::PersonScreen(QWidget* window, const ScreenFrame& frame, ScreenHost& host,
                           db::Connection& connection, selection::Selection& selection,
                           const settings::Settings& settings, ui::Ui& ui)
    : QObject(window),
      window_(window),
      frame_(frame),
      w_(buildScreen(frame)),
      host_(host),
      connection_(connection),
      selection_(selection),
      settings_(settings),
      ui_(ui),
      engine_(connection, settings, ui),
      controls_(controlsOf(w_, frame)) {
    // Wiring comes after every member is built, because the connections reach into w_ and frame_.
    wireChangeTracking();
    wireCommands();
    installInputChecks();
    limitObservation();
}

// Pads on the left to a fixed width of 14 characters. For example, position 3 of 120 gives "3 /
// 120", which is 7 characters, so 7 blanks go before it. Longer texts are not cut.
QString PersonScreen::counterText(int position, int total) {
    return (QString::number(position) + QStringLiteral(" / ") + QString::number(total))
        .rightJustified(14, QLatin1Char(' '));
}

QString PersonScreen::counterSpoken(int position, int total) {
    // Any total of zero or less gives this text whatever the position is.
    if (total <= 0) return QStringLiteral("Nenhuma pessoa");
    // Numbers are written the Brazilian way, so 3 of 1234 is spoken as "Pessoa 3 de 1.234".
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("Pessoa %1 de %2").arg(br.toString(position), br.toString(total));
}

void PersonScreen::showCounter(int position, int total) {
    w_.pwbTotal->setText(counterText(position, total));
    // The same counter is also given as a spoken name for accessibility tools.
    w_.pwbTotal->setAccessibleName(counterSpoken(position, total));
}

void PersonScreen::Habilita_Salvar() {
    // A read-only screen never lets a save start, whatever is typed.
    if (settings_.readonly) return;
    w_.cmdGravar->setEnabled(true);
}
void PersonScreen::Habilita_Salvar_Ocorr() {
    // Also does nothing when the frame has no occurrence panel.
    if (settings_.readonly || !frame_.occurrences.cmdOcorrenciasSalvar) return;
    frame_.occurrences.cmdOcorrenciasSalvar->setEnabled(true);
}

void PersonScreen::wireChangeTracking() {
    // textChanged also fires when the program sets a text, as showPerson does. Carrega_Pessoa
    // therefore disables saving and resets the change flags after showing a person. The extra step
    // runs after saving is enabled.
    auto onEdit = [this](QLineEdit* e, std::function<void()> extra = {}) {
        connect(e, &QLineEdit::textChanged, this, [this, extra] {
            Habilita_Salvar();
            if (extra) extra();
        });
    };
    // The flag is what makes validate look for a repeated name.
    onEdit(w_.txtNome, [this] { Alterou_Nome = true; });
    onEdit(w_.txtMatricula, [this] { Alterou_Matricula = true; });
    // The masked inputs are cast so that the list has a single element type.
    for (QLineEdit* e :
         {w_.txtBairro, w_.txtCelular, static_cast<QLineEdit*>(w_.txtCep), w_.txtCidade,
          w_.txtComplemento, w_.txtDDD, static_cast<QLineEdit*>(w_.txtdtAdmissao), w_.txtEmail,
          w_.txtEnder, w_.txtEstado, w_.txtFax, static_cast<QLineEdit*>(w_.txtNascimento),
          w_.txtNumeroCasa, w_.txtPais, w_.txtTel, w_.txttel2})
        onEdit(e);
    for (QLineEdit* e : w_.txtCampo) onEdit(e);
    connect(w_.txtDesc, &QPlainTextEdit::textChanged, this, [this] { Habilita_Salvar(); });
    connect(w_.chkSel, &QCheckBox::clicked, this, [this] { Habilita_Salvar(); });
    // activated and clicked fire only on the user's own choice, so setting the choosers or the
    // check box in code does not enable saving.
    for (QComboBox* c : {w_.cmbLogr, w_.cmbSexo})
        connect(c, QOverload<int>::of(&QComboBox::activated), this, [this] { Habilita_Salvar(); });
    // The occurrence inputs count as an occurrence edit.
    for (QLineEdit* e : {static_cast<QLineEdit*>(frame_.occurrences.txtDtOcorr),
                         static_cast<QLineEdit*>(frame_.occurrences.txtHoraOcorr)})
        if (e) connect(e, &QLineEdit::textChanged, this, [this] { Habilita_Salvar_Ocorr(); });
    // Each occurrence widget is checked for null, since a frame may lack that panel.
    if (frame_.occurrences.txtOcorr)
        connect(frame_.occurrences.txtOcorr, &QPlainTextEdit::textChanged, this,
                [this] { Habilita_Salvar_Ocorr(); });
    if (frame_.occurrences.cmbTipoOcorrencia)
        connect(frame_.occurrences.cmbTipoOcorrencia, QOverload<int>::of(&QComboBox::activated),
                this, [this] { Habilita_Salvar_Ocorr(); });
}

void PersonScreen::wireCommands() {
    auto onClick = [this](QPushButton* b, auto slot) {
        connect(b, &QPushButton::clicked, this, slot);
    };
    onClick(w_.cmdNovo, [this] { cmdNovo(); });
    onClick(w_.cmdGravar, [this] { cmdGravar(); });
    onClick(w_.cmdT1, [this] { cmdT1(); });
    onClick(w_.cmdT2, [this] { cmdT2(); });
    onClick(w_.CmdNavegPri, [this] { CmdNavegPri(); });
    onClick(w_.CmdNavegAnt, [this] { CmdNavegAnt(); });
    onClick(w_.CmdNavegProx, [this] { CmdNavegProx(); });
    onClick(w_.CmdNavegUlt, [this] { CmdNavegUlt(); });
    onClick(w_.cmdBuscar, [this] { cmdBuscar(); });
    onClick(w_.cmdProcurar, [this] { cmdProcurar(); });
    onClick(w_.cmdProcurarProximo, [this] { cmdProcurarProximo(); });
    onClick(w_.cmdExcluir, [this] { cmdExcluir(); });
    onClick(w_.cmdGrupoEntrar, [this] { cmdGrupoEntrar(); });
    onClick(w_.cmdGrupoSair, [this] { cmdGrupoSair(); });
    onClick(w_.cmdGrupos, [this] {
        // The same window as the groups entry of the menu.
        if (frame_.groupsEditor) frame_.groupsEditor->trigger();
    });
    onClick(w_.cmdContatoEnvEmail, [this] { cmdContatoEnvEmail(); });
    onClick(w_.cmdDiscar1, [this] { cmdDiscar(1); });
    onClick(w_.cmdDiscar2, [this] { cmdDiscar(2); });
    onClick(w_.cmdDiscar3, [this] { cmdDiscar(3); });
    onClick(w_.cmdAjuda, [this] { cmdAjuda(); });
    // toggled fires both for the button turned off and for the one turned on. Only the one turned
    // on picks its column index, from 0 to 3.
    for (int i = 0; i < 4; ++i)
        connect(w_.optProcurarCampo[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) chooseSearchColumn(i);
        });
}

PersonScreen::Controls PersonScreen::controlsOf(const ScreenWidgets& w, const ScreenFrame& f) {
    Controls c;
    // Only the inputs of the column and input pairs are kept.
    for (const auto& [column, input] : boundInputsOf(w)) c.lines << input;
    c.lines << w.txtNascimento << w.txtdtAdmissao << w.txtCep << w.txtProcurar
            << f.occurrences.txtDtOcorr << f.occurrences.txtHoraOcorr;
    c.texts = {w.txtDesc, f.occurrences.txtOcorr, f.occurrences.txtOcorr2};
    c.choosers = {w.cmbSexo, w.cmbLogr, w.cmbGrupos, f.occurrences.cmbTipoOcorrencia};
    c.buttons = {w.cmdDiscar1,     w.cmdDiscar2,   w.cmdDiscar3,
                 w.cmdT1,          w.cmdT2,        w.cmdContatoEnvEmail,
                 w.cmdGrupoEntrar, w.cmdGrupoSair, w.cmdGrupos,
                 w.cmdProcurar,    w.cmdBuscar,    w.cmdProcurarProximo,
                 w.CmdNavegPri,    w.CmdNavegAnt,  w.CmdNavegProx,
                 w.CmdNavegUlt,    w.cmdListar,    w.cmdNovo,
                 w.cmdGravar,      w.cmdExcluir,   w.cmdAjuda};
    const OccurrenceWidgets& o = f.occurrences;
    c.buttons << o.cmdOcorrenciasAnt << o.cmdOcorrenciasProx << o.cmdOcorrenciasNova
              << o.cmdOcorrenciasSalvar << o.cmdFecharOcorr << o.cmdOcorrencias << o.cmdOcorrencias2
              << o.cmdEsconderListaOcorr;
    const PhotoWidgets& p = f.photos;
    c.buttons << p.cmdFotoTam << p.cmdFotoPeq << p.cmdFotoCapturar << p.cmdFotoFonte
              << p.cmdFotoFormat << p.cmdFotoAnt << p.cmdFotoProx << p.cmdFotoExcluirPeq
              << p.cmdFotoJanela << p.cmdEditarFoto;
    // A frame without some panel (a test's) leaves its controls out.
    c.lines.removeAll(nullptr);
    c.texts.removeAll(nullptr);
    c.choosers.removeAll(nullptr);
    // After the nulls are removed, every later loop over these lists can skip null checks.
    c.buttons.removeAll(nullptr);
    return c;
}

void PersonScreen::Mostra_Campos(bool visible) {
    // Nothing is done when the name input is already in the requested state, so repeated calls
    // cost nothing.
    if (w_.txtNome->isVisibleTo(window_) == visible) return;
    // Every input, chooser, button and check box of the person, the panels' included.
    for (QLineEdit* e : controls_.lines) e->setVisible(visible);
    for (QPlainTextEdit* e : controls_.texts) e->setVisible(visible);
    for (QComboBox* c : controls_.choosers) c->setVisible(visible);
    // Buttons are only enabled or disabled, never hidden. A button carrying the kNotForThePerson
    // property is left as it is.
    for (QPushButton* b : controls_.buttons)
        if (!b->property(kNotForThePerson).toBool()) b->setEnabled(visible);
    w_.chkSel->setEnabled(visible);
    for (QAction* a : frame_.personCommands) a->setEnabled(visible);
    for (QLabel* l : {w_.lblDtCadastro, w_.lblNseq}) l->setVisible(visible);
    w_.lstGrupos->setVisible(visible);
    // Whatever happens, the user can add, move and search.
    for (QPushButton* b : {w_.cmdNovo, w_.CmdNavegUlt, w_.CmdNavegPri, w_.CmdNavegProx,
                           w_.CmdNavegAnt, w_.cmdProcurar, w_.cmdBuscar, w_.cmdAjuda, w_.cmdListar})
        b->setEnabled(true);
    w_.txtProcurar->setVisible(true);
    // Capture, photo source and occurrence save start disabled on every call, so each needs a
    // fresh action to become enabled.
    for (QPushButton* b : {frame_.photos.cmdFotoCapturar, frame_.photos.cmdFotoFonte,
                           frame_.occurrences.cmdOcorrenciasSalvar})
        if (b) b->setEnabled(false);
    // Called last, so read-only mode has the final word over everything enabled above.
    if (settings_.readonly) host_.Modo_Leitura(true);
}

void PersonScreen::Limpa_Tela() {
    // Makes the inputs visible before they are blanked.
    Mostra_Campos(true);
    for (QLineEdit* e : controls_.lines) {
        // A masked input gets its empty mask text, for example the postal code's "     -   ", and
        // not an empty string. That is the same text a new Person holds.
        if (auto* m = qobject_cast<MaskedEdit*>(e))
            m->setMaskedText(m->emptyText());
        else
            e->clear();
    }
    for (QPlainTextEdit* e : controls_.texts) e->clear();
    // Index -1 shows no choice, which a Person reads back as an empty sex.
    for (QComboBox* c : controls_.choosers) c->setCurrentIndex(-1);
    w_.lstGrupos->clear();
    w_.lblDtCadastro->clear();
    for (QLabel* l : {frame_.photos.imgFoto, frame_.photos.imgFotoGrande})
        if (l) l->clear();
}

void PersonScreen::focusForMoving() {
    // The sempre_mover setting sends focus to the search text; otherwise it goes to the
    // next-person button.
    QWidget* target = settings_.sempre_mover ? static_cast<QWidget*>(w_.txtProcurar)
                                             : static_cast<QWidget*>(w_.CmdNavegProx);
    // isVisibleTo works before the window is shown, so focus can be set at start.
    if (target->isEnabled() && target->isVisibleTo(window_)) target->setFocus();
}

void PersonScreen::fillChoosers() {
    db::Database* d = connection_.database();
    // With no open database, the choosers keep what they had.
    if (!d) return;
    // The groups list is emptied with the chooser because showGroups takes item names from the
    // chooser.
    w_.lstGrupos->clear();
    w_.cmbGrupos->clear();
    for (const db::ChooserItem& i : db::groupChoices(*d)) w_.cmbGrupos->addItem(i.text, i.data);
    w_.cmbLogr->clear();
    // The blank first item lets a person have no street type.
    w_.cmbLogr->addItem(QString());
    for (const db::ChooserItem& i : db::streetTypeChoices(*d)) w_.cmbLogr->addItem(i.text, i.data);
    if (auto* c = frame_.occurrences.cmbTipoOcorrencia) {
        c->clear();
        for (const db::ChooserItem& i : db::occurrenceTypeChoices(*d)) c->addItem(i.text, i.data);
    }
}

void PersonScreen::applyParameters(const db::DbParameters& p) {
    // Runs from 1 to 12 so that the fallback names are Campo1 to Campo12.
    for (int i = 1; i <= 12; ++i) {
        QLabel* label = w_.lblCampo[size_t(i - 1)];
        QLineEdit* input = w_.txtCampo[size_t(i - 1)];
        // A name left blank would leave the title a lone ":". Labels are shown as written,
        // without the blanks a fixed-width text of them may carry.
        QString name = p.labels.value(i - 1);
        while (name.endsWith(QLatin1Char(' '))) name.chop(1);
        // A missing list entry reads as empty or unset, so it falls back. For example, "Profissão
        // " becomes "Profissão:", while "   " is chopped to empty and becomes "Campo3".
        label->setText(p.hasRow && p.labelIsSet.value(i - 1) && !name.trimmed().isEmpty()
                           ? name + QLatin1Char(':')
                           : QStringLiteral("Campo%1").arg(i));
        label->adjustSize();
        // Keeps the label's right edge against its input as the title's width changes.
        label->move(input->x() - label->width(), label->y());
    }
}

bool PersonScreen::eventFilter(QObject* watched, QEvent* event) {
    // An event consumed by the typing limit never reaches filterKey.
    if (stopTypingAtLimit(watched, event)) return true;
    if (filterKey(watched, event)) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace people
