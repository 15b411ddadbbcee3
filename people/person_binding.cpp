// The inputs read into a person and a person shown in them: the one place where the screen's
// widgets meet the person's columns.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ground/settings/settings.h"
#include "people/masked_edit.h"
#include "people/person_screen.h"

namespace people {

namespace {
// The date a date input holds; empty when left blank.
QString dateIn(const MaskedEdit* m) {
    return m->isEmptyMask() ? QString() : m->maskedText();
}

// The line inputs and their texts of a person, in one table for both directions.
template <typename P>
auto textInputs(const ScreenWidgets& w, P& p) {
    return std::array<std::pair<QLineEdit*, decltype(&p.nome)>, 15>{{
        {w.txtNome, &p.nome},
        {w.txtTel, &p.telefone1},
        {w.txttel2, &p.telefone2},
        {w.txtFax, &p.fax},
        {w.txtDDD, &p.ddd},
        {w.txtCelular, &p.celular},
        {w.txtEmail, &p.email},
        {w.txtEnder, &p.rua},
        {w.txtNumeroCasa, &p.numero_casa},
        {w.txtComplemento, &p.complemento},
        {w.txtCidade, &p.cidade},
        {w.txtEstado, &p.estado},
        {w.txtBairro, &p.bairro},
        {w.txtPais, &p.pais},
        {w.txtMatricula, &p.matricula},
    }};
}
}  // namespace

Person PersonScreen::personOnScreen() const {
    Person p;
    p.numero = w_.lblNseq->text();
    p.dtcadastro = w_.lblDtCadastro->text();
    for (const auto& [input, text] : textInputs(w_, p)) *text = input->text();
    for (size_t i = 0; i < p.campo.size(); ++i) p.campo[i] = w_.txtCampo[i]->text();
    p.observacao = w_.txtDesc->toPlainText();
    p.dtnascimento = dateIn(w_.txtNascimento);
    p.dtadesao = dateIn(w_.txtdtAdmissao);
    p.cep = w_.txtCep->maskedText();
    p.sexo = w_.cmbSexo->currentIndex() < 0 ? QString() : w_.cmbSexo->currentText();
    p.logradouro = w_.cmbLogr->currentText();
    p.sel = w_.chkSel->isChecked();
    for (int i = 0; i < w_.lstGrupos->count(); ++i) {
        const QListWidgetItem* item = w_.lstGrupos->item(i);
        if (!item->text().isEmpty()) p.groups << item->data(Qt::UserRole).toInt();
    }
    return p;
}

void PersonScreen::showPerson(const Person& p) {
    w_.lblNseq->setText(p.numero);
    w_.lblDtCadastro->setText(p.dtcadastro);
    Person copy = p;
    for (const auto& [input, text] : textInputs(w_, copy)) input->setText(*text);
    for (size_t i = 0; i < p.campo.size(); ++i) w_.txtCampo[i]->setText(p.campo[i]);
    w_.txtDesc->setPlainText(p.observacao);
    w_.txtNascimento->setMaskedText(p.dtnascimento);
    w_.txtdtAdmissao->setMaskedText(p.dtadesao);
    w_.txtCep->setMaskedText(p.cep);
    w_.cmbSexo->setCurrentIndex(-1);
    if (p.sexo == QLatin1String("M")) w_.cmbSexo->setCurrentIndex(1);
    if (p.sexo == QLatin1String("F")) w_.cmbSexo->setCurrentIndex(2);
    w_.cmbLogr->setCurrentIndex(-1);
    if (p.logradouro)
        w_.cmbLogr->setCurrentIndex(w_.cmbLogr->findText(*p.logradouro, Qt::MatchExactly));
    w_.chkSel->setChecked(p.sel);
}

void PersonScreen::showGroups(const QList<int>& groups) {
    // By the names of the groups in the chooser (a disabled group is not listed).
    for (int group : groups) {
        const int at = w_.cmbGrupos->findData(group);
        if (at < 0) continue;
        auto* item = new QListWidgetItem(w_.cmbGrupos->itemText(at), w_.lstGrupos);
        item->setData(Qt::UserRole, group);
    }
}

void PersonScreen::showNormalised(const Person& p) {
    if (w_.txtTel->text() != p.telefone1) w_.txtTel->setText(p.telefone1);
    for (const auto& [input, date] :
         {std::pair{w_.txtNascimento, p.dtnascimento}, std::pair{w_.txtdtAdmissao, p.dtadesao}})
        if (dateIn(input) != date) input->setMaskedText(date);
}

void PersonScreen::Carrega_Pessoa(bool force) {
    if (!selection_.hasCurrentRow()) return;
    const Person p = PersonEngine::fromRow(*selection_.recordset());
    if (!force && w_.lblNseq->text() == p.numero && w_.txtNome->text() == p.nome &&
        w_.txtNome->isVisibleTo(window_))
        return;  // this person is already shown
    showCounter(selection_.position() + 1, total_);
    Mostra_Campos(true);
    w_.lstGrupos->clear();
    showPerson(p);
    showGroups(engine_.memberships(p.numero));
    if (frame_.photos.lblFotoNum) frame_.photos.lblFotoNum->setText(QStringLiteral("1"));
    if (showPhoto1) showPhoto1();

    // The occurrences are read again, and the last one shown when the panel is on show.
    if (occurrencesLoaded) occurrencesLoaded(settings_.mostra_ocorrencias2 > 0);

    // Also while the window is not active (at start, or just after a question was answered):
    // the focus is then where the window takes it up again, and Home and End move at once.
    focusForMoving();
    w_.cmdGravar->setEnabled(false);
    // A person shown can be deleted again, also after leaving an unsaved new one.
    w_.cmdExcluir->setEnabled(!settings_.readonly);
    Alterou_Nome = Alterou_Matricula = Novo = false;
}

}  // namespace people
