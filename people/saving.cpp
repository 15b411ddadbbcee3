// New person, save, the checks made while typing, the key filters and the copy buttons.
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/ui/ui.h"
#include "people/masked_edit.h"
#include "people/person_screen.h"

namespace people {

namespace {
QString trimmed(const QString& s) {
    return s.trimmed();
}
}  // namespace

// Stops without an open database or when the host declines to leave the shown person; otherwise
// clears the screen and fills state, city, country and groups with PersonEngine's defaults.
void PersonScreen::cmdNovo() {
    if (!connection_.database()) return;
    if (!host_.Verifica_Alteracoes()) return;
    // Lets cmdGravar save with no current row, as an insert.
    Novo = true;
    Limpa_Tela();
    if (clearOccurrencePanel) clearOccurrencePanel();
    // There is nothing to delete yet; a successful save enables it again unless the settings are
    // read-only.
    w_.cmdExcluir->setEnabled(false);
    const Person p = PersonEngine::newPerson(host_.parameters());
    w_.txtEstado->setText(p.estado);
    w_.txtCidade->setText(p.cidade);
    w_.txtPais->setText(p.pais);
    w_.lstGrupos->clear();
    showGroups(p.groups);
    // An empty number marks an unsaved person.
    w_.lblNseq->clear();
    w_.txtNome->setFocus();
}

// If reloading fails with db::Error, the row is taken as gone: the selection is read again and the
// old position is clamped, so position 7 with 5 rows left shows row 4. With no rows left, nothing
// loads.
void PersonScreen::showAgainAfterConflict() {
    Alterou_Nome = Alterou_Matricula = false;
    const int position = selection_.position();
    try {
        Carrega_Pessoa(true);
    } catch (const db::Error&) {
        // Deleted there: the selection is read again without it.
        try {
            selection_.requery();
            Verif_tot_reg();
            if (const int count = selection_.count(); count > 0) {
                selection_.setPosition(std::clamp(position, 0, count - 1));
                Carrega_Pessoa(true);
            }
        } catch (const db::Error& e) {
            ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
        }
    }
    w_.cmdGravar->setEnabled(false);
}

// Unless the engine refused, its normalised values go back on screen. A conflict reloads the row
// instead, and only Saved goes on to show the number and date and reset the flags.
void PersonScreen::cmdGravar() {
    db::Recordset* rows = selection_.recordset();
    if (!rows || !connection_.database()) return;
    if (!selection_.hasCurrentRow() && !Novo) return;
    Person person = personOnScreen();
    const Edit edit{Novo, Alterou_Nome, Alterou_Matricula};
    const SaveOutcome outcome = engine_.save(*rows, person, edit);
    if (outcome != SaveOutcome::Refused) showNormalised(person);
    if (outcome == SaveOutcome::Conflict) showAgainAfterConflict();
    if (outcome != SaveOutcome::Saved) return;
    w_.lblNseq->setText(person.numero);
    w_.lblDtCadastro->setText(person.dtcadastro);
    Alterou_Nome = Alterou_Matricula = false;
    Novo = false;
    // The position is put back after the counter refresh, unless it is negative.
    const int position = selection_.position();
    Verif_tot_reg();
    if (position >= 0) selection_.setPosition(position);
    w_.cmdGravar->setEnabled(false);
    w_.cmdExcluir->setEnabled(!settings_.readonly);
    emit personSaved(person.numero.toLongLong(), edit.isNew);
    host_.Mens(QStringLiteral("Dados foram salvos !"));
}

void PersonScreen::cmdT1() {
    w_.txtFax->setText(w_.txtTel->text());
}
void PersonScreen::cmdT2() {
    w_.txtCelular->setText(w_.txtTel->text());
}

// ---- Checks while typing ----------------------------------------------------------------------

void PersonScreen::installInputChecks() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{w_.txtNascimento, w_.txtdtAdmissao, w_.txtEmail,
                                         w_.txtNome, w_.txtEstado, w_.txtDDD, w_.txtProcurar})
        w->installEventFilter(this);
}

// An untouched mask is not checked; the checked copy is written back only when it differs from the
// input's text.
void PersonScreen::dateLostFocus(MaskedEdit* m, const QString& message) {
    if (m->isEmptyMask()) return;
    QString text = m->maskedText();
    if (!text_rules::Data_Valida(text)) {
        ui_.inform(message);
        return;
    }
    if (text != m->maskedText()) m->setMaskedText(text);
}

void PersonScreen::emailLostFocus() {
    const QString email = w_.txtEmail->text();
    // A blank address passes; only a non-blank one is checked.
    if (!trimmed(email).isEmpty() && !text_rules::Email_Valido(email))
        ui_.inform(QStringLiteral("E-mail invalido."));
}

// Returns true only when it consumed the event: Enter in the search, a rejected DDD character, or
// a key replaced by its converted text.
bool PersonScreen::filterKey(QObject* input, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Leaving for another window or a menu is not leaving the input.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        if (input == w_.txtNascimento)
            dateLostFocus(w_.txtNascimento, QStringLiteral("Data nascimento invalida."));
        else if (input == w_.txtdtAdmissao)
            dateLostFocus(w_.txtdtAdmissao, QStringLiteral("Data de adesão invalida."));
        else if (input == w_.txtEmail)
            emailLostFocus();
        // Focus-out always passes on, even when the value was refused.
        return false;
    }
    if (event->type() == QEvent::FocusIn && input == w_.txtProcurar) {
        // Typing replaces what was searched before.
        auto* e = static_cast<QLineEdit*>(input);
        // Deferred so that the selection comes after the line edit's own focus-in handling.
        QTimer::singleShot(0, e, [e] { e->selectAll(); });
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (input == w_.txtProcurar) {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded([this] { cmdBuscar(); });
            return true;
        }
        return false;
    }
    // Only typed characters are filtered; moving, deleting and shortcuts pass as they are.
    const QList<uint> typed = key->text().toUcs4();
    if (typed.isEmpty() || (key->modifiers() & Qt::ControlModifier)) return false;
    // Backspace, tab, Enter and delete are editing keys, not text.
    for (uint c : typed)
        if (c < 0x20 || c == 0x7f) return false;
    auto* edit = qobject_cast<QLineEdit*>(input);
    if (!edit) return false;
    if (input == w_.txtDDD) {
        for (uint c : typed)
            if (text_rules::Tecla_Numerica(edit->text(), char32_t(c), true) == 0) return true;
        return false;
    }
    // The state is always converted; the name only with nome_maiusculo on.
    const bool upper = input == w_.txtEstado || (input == w_.txtNome && settings_.nome_maiusculo);
    if (!upper) return false;
    QString out;
    for (uint c : typed) {
        const char32_t u = text_rules::Tecla_Maiuscula(char32_t(c));
        out += QString::fromUcs4(&u, 1);
    }
    // Unchanged text passes on; otherwise the converted text is inserted and the key is swallowed,
    // so it is not typed twice.
    if (out == key->text()) return false;
    edit->insert(out);
    return true;
}

}  // namespace people
