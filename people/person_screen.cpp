#include "people/person_screen.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QWidget>

#include "people/masked_edit.h"
#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/ui/ui.h"

namespace people {

namespace {
// Person columns and the line inputs that show them as plain text.
const char* const kTextColumns[][2] = {
    {"nome", "txtNome"},
    {"telefone1", "txtTel"},
    {"telefone2", "txttel2"},
    {"fax", "txtFax"},
    {"ddd", "txtDDD"},
    {"celular", "txtCelular"},
    {"email", "txtEmail"},
    {"rua", "txtEnder"},
    {"numero_casa", "txtNumeroCasa"},
    {"complemento", "txtComplemento"},
    {"cidade", "txtCidade"},
    {"estado", "txtEstado"},
    {"bairro", "txtBairro"},
    {"pais", "txtPais"},
    {"matricula", "txtMatricula"},
};

QString textOf(const QVariant& v) {
    return v.isNull() ? QString() : text_rules::Texto_Campo(v);
}
QString dateOf(const QVariant& v) {
    return text_rules::Texto_Campo(v, text_rules::FieldKind::Date);
}
}  // namespace

PersonScreen::PersonScreen(QWidget* window, db::Connection& connection,
                           const settings::Settings& settings, ui::Ui& ui)
    : QObject(window), window_(window), connection_(connection), settings_(settings), ui_(ui) {
    lastCriterion = &ownCriterion_;
    ensureMatchModeOptions();
    tidyInputs();
    wireChangeTracking();
    wireCommands();
    installInputChecks();
}

QString PersonScreen::counterText(int position, int total) {
    return (QString::number(position) + QStringLiteral(" / ") + QString::number(total))
        .rightJustified(14, QLatin1Char(' '));
}

void PersonScreen::Habilita_Salvar() {
    if (settings_.readonly) return;
    if (auto* b = control<QPushButton>("cmdGravar")) b->setEnabled(true);
}
void PersonScreen::Habilita_Salvar_Ocorr() {
    if (settings_.readonly) return;
    if (auto* b = control<QPushButton>("cmdOcorrenciasSalvar")) b->setEnabled(true);
}

void PersonScreen::wireChangeTracking() {
    auto onEdit = [this](const char* name, std::function<void()> extra = {}) {
        if (auto* e = control<QLineEdit>(name)) {
            connect(e, &QLineEdit::textChanged, this, [this, extra] {
                Habilita_Salvar();
                if (extra) extra();
            });
        } else if (auto* p = control<QPlainTextEdit>(name)) {
            connect(p, &QPlainTextEdit::textChanged, this, [this] { Habilita_Salvar(); });
        }
    };
    onEdit("txtNome", [this] { Alterou_Nome = true; });
    onEdit("txtMatricula", [this] { Alterou_Matricula = true; });
    for (const char* n :
         {"txtBairro", "txtCelular", "txtCep", "txtCidade", "txtComplemento", "txtDDD", "txtDesc",
          "txtdtAdmissao", "txtEmail", "txtEnder", "txtEstado", "txtFax", "txtNascimento",
          "txtNumeroCasa", "txtPais", "txtTel", "txttel2"})
        onEdit(n);
    for (int i = 1; i <= 12; ++i)
        onEdit(QByteArray("txtCampo" + QByteArray::number(i)).constData());
    if (auto* c = control<QCheckBox>("chkSel"))
        connect(c, &QCheckBox::clicked, this, [this] { Habilita_Salvar(); });
    for (const char* n : {"cmbLogr", "cmbSexo"})
        if (auto* c = control<QComboBox>(n))
            connect(c, QOverload<int>::of(&QComboBox::activated), this,
                    [this] { Habilita_Salvar(); });
    for (const char* n : {"txtDtOcorr", "txtHoraOcorr"})
        if (auto* e = control<QLineEdit>(n))
            connect(e, &QLineEdit::textChanged, this, [this] { Habilita_Salvar_Ocorr(); });
    if (auto* p = control<QPlainTextEdit>("txtOcorr"))
        connect(p, &QPlainTextEdit::textChanged, this, [this] { Habilita_Salvar_Ocorr(); });
    if (auto* c = control<QComboBox>("cmbTipoOcorrencia"))
        connect(c, QOverload<int>::of(&QComboBox::activated), this,
                [this] { Habilita_Salvar_Ocorr(); });
}

void PersonScreen::wireCommands() {
    auto onClick = [this](const char* name, auto slot) {
        if (auto* b = control<QPushButton>(name)) connect(b, &QPushButton::clicked, this, slot);
    };
    onClick("cmdNovo", [this] { cmdNovo(); });
    onClick("cmdGravar", [this] { cmdGravar(); });
    onClick("cmdT1", [this] { cmdT1(); });
    onClick("cmdT2", [this] { cmdT2(); });
    onClick("CmdNavegPri", [this] { CmdNavegPri(); });
    onClick("CmdNavegAnt", [this] { CmdNavegAnt(); });
    onClick("CmdNavegProx", [this] { CmdNavegProx(); });
    onClick("CmdNavegUlt", [this] { CmdNavegUlt(); });
    onClick("cmdBuscar", [this] { cmdBuscar(); });
    onClick("cmdProcurar", [this] { cmdProcurar(); });
    onClick("cmdProcurarProximo", [this] { cmdProcurarProximo(); });
    onClick("cmdExcluir", [this] { cmdExcluir(); });
    onClick("cmdGrupoEntrar", [this] { cmdGrupoEntrar(); });
    onClick("cmdGrupoSair", [this] { cmdGrupoSair(); });
    onClick("cmdGrupos", [this] {
        // The same window as the groups entry of the menu.
        if (auto* a = window_->findChild<QAction*>(QStringLiteral("mnu_opc_grupos"))) a->trigger();
    });
    onClick("cmdContatoEnvEmail", [this] { cmdContatoEnvEmail(); });
    onClick("cmdDiscar1", [this] { cmdDiscar(1); });
    onClick("cmdDiscar2", [this] { cmdDiscar(2); });
    onClick("cmdDiscar3", [this] { cmdDiscar(3); });
    onClick("cmdAjuda", [this] { cmdAjuda(); });
    for (int i = 0; i < 4; ++i)
        if (auto* o =
                window_->findChild<QRadioButton*>(QStringLiteral("optProcurarCampo_%1").arg(i)))
            connect(o, &QRadioButton::toggled, this, [this, i](bool on) {
                if (on) chooseSearchColumn(i);
            });

    // The texts the buttons show on hovering.
    const char* const tips[][2] = {
        {"cmdT1", "Clique aqui para copiar o número do telefone para este campo."},
        {"cmdT2", "Clique aqui para copiar o número do telefone para este campo."},
        {"cmdContatoEnvEmail", "Enviar e-mail"},
        {"cmdDiscar1", "Vorode"},
        {"cmdDiscar2", "Vorode"},
        {"cmdDiscar3", "Vorode"},
        {"cmdAjuda", "AJUDA desta tela"},
        {"cmdProcurar", "Procurar por uma observação  igual a digitada"},
    };
    for (const auto& t : tips)
        if (auto* b = control<QPushButton>(t[0])) b->setToolTip(QString::fromUtf8(t[1]));
}

void PersonScreen::Mostra_Campos(bool visible) {
    auto* nome = control<QLineEdit>("txtNome");
    if (nome && nome->isVisibleTo(window_) == visible) return;
    for (QLineEdit* e : window_->findChildren<QLineEdit*>()) {
        if (qobject_cast<QComboBox*>(e->parentWidget())) continue;  // a combo's own editor
        e->setVisible(visible);
    }
    for (QPlainTextEdit* e : window_->findChildren<QPlainTextEdit*>()) e->setVisible(visible);
    for (QComboBox* c : window_->findChildren<QComboBox*>()) c->setVisible(visible);
    for (QPushButton* b : window_->findChildren<QPushButton*>()) b->setEnabled(visible);
    for (QCheckBox* c : window_->findChildren<QCheckBox*>()) c->setEnabled(visible);
    if (auto* tlb = control<QToolBar>("tlb1"))
        for (QAction* a : tlb->actions())
            if (a->objectName() == QLatin1String("IMPRIMIRCARTOES") ||
                a->objectName() == QLatin1String("IMPDIRETO") ||
                a->objectName() == QLatin1String("SELECIONAR"))
                a->setEnabled(visible);
    if (auto* a = window_->findChild<QAction*>(QStringLiteral("mnu_etiq_Imprimir")))
        a->setEnabled(visible);
    for (const char* n : {"lblDtCadastro", "lblNseq"})
        if (auto* l = control<QLabel>(n)) l->setVisible(visible);
    if (auto* l = control<QListWidget>("lstGrupos")) l->setVisible(visible);
    // Whatever happens, the user can add, move and search.
    for (const char* n : {"cmdNovo", "CmdNavegUlt", "CmdNavegPri", "CmdNavegProx", "CmdNavegAnt",
                          "cmdProcurar", "cmdBuscar", "cmdAjuda", "cmdListar"})
        if (auto* b = control<QPushButton>(n)) b->setEnabled(true);
    if (auto* e = control<QLineEdit>("txtProcurar")) e->setVisible(true);
    for (const char* n : {"cmdFotoCapturar", "cmdFotoFonte", "cmdOcorrenciasSalvar"})
        if (auto* b = control<QPushButton>(n)) b->setEnabled(false);
    if (settings_.readonly && modoLeitura) modoLeitura(true);
}

void PersonScreen::Limpa_Tela() {
    Mostra_Campos(true);
    for (QLineEdit* e : window_->findChildren<QLineEdit*>()) {
        if (qobject_cast<QComboBox*>(e->parentWidget())) continue;
        if (auto* m = qobject_cast<MaskedEdit*>(e))
            m->setMaskedText(m->emptyText());
        else
            e->clear();
    }
    for (QPlainTextEdit* e : window_->findChildren<QPlainTextEdit*>()) e->clear();
    for (QComboBox* c : window_->findChildren<QComboBox*>()) c->setCurrentIndex(-1);
    for (QListWidget* l : window_->findChildren<QListWidget*>()) l->clear();
    if (auto* l = control<QLabel>("lblDtCadastro")) l->clear();
    for (const char* n : {"imgFoto", "imgFotoGrande"})
        if (auto* l = control<QLabel>(n)) l->clear();
}

void PersonScreen::Carrega_Pessoa() {
    db::Recordset* rs = connection_.mainRecordset();
    if (!rs || rs->eof() || rs->bof() || rs->absolutePosition() < 0) return;
    auto* nome = control<QLineEdit>("txtNome");
    auto* nseq = control<QLabel>("lblNseq");
    const QVariant numero = rs->value(QStringLiteral("numero"));
    if (nseq && nome && nseq->text() == textOf(numero) &&
        nome->text() == textOf(rs->value(QStringLiteral("nome"))) && nome->isVisibleTo(window_))
        return;  // this person is already shown
    if (auto* l = control<QLabel>("pwbTotal"))
        l->setText(counterText(rs->absolutePosition() + 1, total));
    Mostra_Campos(true);
    auto* grupos = control<QListWidget>("lstGrupos");
    if (grupos) grupos->clear();

    if (nseq) nseq->setText(textOf(numero));
    if (auto* l = control<QLabel>("lblDtCadastro")) {
        const QVariant v = rs->value(QStringLiteral("dtcadastro"));
        l->setText(v.isNull() ? QString() : dateOf(v));
    }
    for (const auto& c : kTextColumns)
        if (auto* e = control<QLineEdit>(c[1]))
            e->setText(textOf(rs->value(QString::fromLatin1(c[0]))));
    for (int i = 1; i <= 12; ++i)
        if (auto* e = window_->findChild<QLineEdit*>(QStringLiteral("txtCampo%1").arg(i)))
            e->setText(textOf(rs->value(QStringLiteral("campo%1").arg(i))));
    if (auto* e = control<QPlainTextEdit>("txtDesc"))
        e->setPlainText(textOf(rs->value(QStringLiteral("observacao"))));
    if (auto* m = control<MaskedEdit>("txtNascimento"))
        m->setMaskedText(dateOf(rs->value(QStringLiteral("dtnascimento"))));
    if (auto* m = control<MaskedEdit>("txtdtAdmissao"))
        m->setMaskedText(dateOf(rs->value(QStringLiteral("dtadesao"))));
    if (auto* m = control<MaskedEdit>("txtCep")) {
        const QString cep = textOf(rs->value(QStringLiteral("cep")));
        m->setMaskedText(
            cep.size() == 9 ? text_rules::Texto_Formatado(cep, QString(text_rules::kPostalCodeMask))
                            : m->emptyText());
    }
    if (auto* c = control<QComboBox>("cmbSexo")) {
        c->setCurrentIndex(-1);
        const QString s = textOf(rs->value(QStringLiteral("sexo")));
        if (s == QLatin1String("M")) c->setCurrentIndex(1);
        if (s == QLatin1String("F")) c->setCurrentIndex(2);
    }
    if (auto* c = control<QComboBox>("cmbLogr")) {
        c->setCurrentIndex(-1);
        const QVariant l = rs->value(QStringLiteral("logradouro"));
        if (!l.isNull()) c->setCurrentIndex(c->findText(l.toString(), Qt::MatchExactly));
    }
    if (auto* c = control<QCheckBox>("chkSel"))
        c->setChecked(textOf(rs->value(QStringLiteral("sel"))) == QLatin1String("S"));

    // Memberships, by the names of the groups in the chooser (a disabled group is not listed).
    const QString number = numero.isNull() ? QStringLiteral("-999") : numero.toString();
    if (grupos) {
        auto* cmb = control<QComboBox>("cmbGrupos");
        auto links = connection_.database()->openRecordset(
            QStringLiteral("SELECT numero_grupo from CLIENTES_GRUPOS where numero_cliente=") +
                number,
            db::RecordsetType::Snapshot);
        for (; !links->eof(); links->moveNext()) {
            const QVariant g = links->value(0);
            if (g.isNull() || !cmb) continue;
            const int at = cmb->findData(g.toInt());
            if (at < 0) continue;
            auto* item = new QListWidgetItem(cmb->itemText(at), grupos);
            item->setData(Qt::UserRole, g.toInt());
        }
    }
    if (auto* l = control<QLabel>("lblFotoNum")) l->setText(QStringLiteral("1"));
    if (showPhoto1) showPhoto1();

    auto occurrences = connection_.database()->openRecordset(
        QStringLiteral("select * from OCORRENCIAS where numero_cliente=") + number +
            QStringLiteral(" order by numero_ocorrencia"),
        db::RecordsetType::Dynaset);
    if (!occurrences->eof()) occurrences->moveLast();
    connection_.setOccurrenceRecordset(std::move(occurrences));
    if (settings_.mostra_ocorrencias2 > 0 && showLastOccurrence) showLastOccurrence();

    if (window_->isActiveWindow()) {
        const char* focus = settings_.sempre_mover ? "txtProcurar" : "CmdNavegProx";
        if (auto* w = window_->findChild<QWidget*>(QString::fromLatin1(focus))) w->setFocus();
    }
    if (auto* b = control<QPushButton>("cmdGravar")) b->setEnabled(false);
    // A person shown can be deleted again, also after leaving an unsaved new one.
    if (auto* b = control<QPushButton>("cmdExcluir")) b->setEnabled(!settings_.readonly);
    Alterou_Nome = Alterou_Matricula = Novo = false;
}

void PersonScreen::fillChoosers() {
    db::Database* d = connection_.database();
    if (!d) return;
    if (auto* l = control<QListWidget>("lstGrupos")) l->clear();
    if (auto* c = control<QComboBox>("cmbGrupos")) {
        c->clear();
        for (const db::ChooserItem& i : db::groupChoices(*d)) c->addItem(i.text, i.data);
    }
    if (auto* c = control<QComboBox>("cmbLogr")) {
        c->clear();
        c->addItem(QString());
        for (const db::ChooserItem& i : db::streetTypeChoices(*d)) c->addItem(i.text, i.data);
    }
    if (auto* c = control<QComboBox>("cmbTipoOcorrencia")) {
        c->clear();
        for (const db::ChooserItem& i : db::occurrenceTypeChoices(*d)) c->addItem(i.text, i.data);
    }
}

void PersonScreen::applyParameters(const db::DbParameters& p) {
    for (int i = 1; i <= 12; ++i) {
        auto* label = window_->findChild<QLabel*>(QStringLiteral("lblCampo%1").arg(i));
        auto* input = window_->findChild<QLineEdit*>(QStringLiteral("txtCampo%1").arg(i));
        if (!label || !input) continue;
        // A name left blank would leave the title a lone ":".
        const QString name = p.labels.value(i - 1);
        label->setText(p.hasRow && p.labelIsSet.value(i - 1) && !name.trimmed().isEmpty()
                           ? name + QLatin1Char(':')
                           : QStringLiteral("Campo%1").arg(i));
        label->adjustSize();
        label->move(input->x() - label->width(), label->y());
    }
}

bool PersonScreen::eventFilter(QObject* watched, QEvent* event) {
    if (filterKey(watched, event)) return true;
    return QObject::eventFilter(watched, event);
}

}  // namespace people
