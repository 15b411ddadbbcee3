// New person, save, the checks made while typing, the key filters and the copy buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "db/dialect.h"
#include "db/engine.h"
#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/ui/ui.h"
#include "people/masked_edit.h"
#include "people/person_screen.h"

namespace people {

namespace {
const QChar kCr(13);

QString trimmed(const QString& s) {
    return s.trimmed();
}
QString numberText(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
}  // namespace

void PersonScreen::cmdNovo() {
    if (!connection_.database()) return;
    if (!host_.Verifica_Alteracoes()) return;
    Novo = true;
    Limpa_Tela();
    if (clearOccurrencePanel) clearOccurrencePanel();
    w_.cmdExcluir->setEnabled(false);
    const db::DbParameters& p = host_.parameters();
    w_.txtEstado->setText(p.estado);
    w_.txtCidade->setText(p.cidade);
    w_.txtPais->setText(p.pais);
    QListWidget* lst = w_.lstGrupos;
    QComboBox* cmb = w_.cmbGrupos;
    lst->clear();
    const int at = cmb->findData(p.grupo);
    if (at >= 0) {
        auto* item = new QListWidgetItem(cmb->itemText(at), lst);
        item->setData(Qt::UserRole, p.grupo);
    }
    w_.lblNseq->clear();
    w_.txtNome->setFocus();
}

int PersonScreen::nextPersonNumber() {
    // Over the whole table, not only the people of the current selection.
    auto rs = connection_.database()->openRecordset(
        QStringLiteral("select max(numero) from CLIENTES"), db::RecordsetType::Snapshot);
    return (rs->eof() || rs->value(0).isNull() ? 0 : rs->value(0).toInt()) + 1;
}

bool PersonScreen::checkBeforeSave(const QString& shown) {
    db::Database* d = connection_.database();
    const QString nome = w_.txtNome->text();
    if (trimmed(nome).isEmpty()) {
        ui_.inform(QStringLiteral("Preencha o nome obrigatóriamente."));
        return false;
    }
    // Another person of the same name (the engine compares without regard to case).
    if (Novo || Alterou_Nome) {
        auto rs = d->openRecordset(
            QStringLiteral("select nome,numero from clientes where nome=") + db::sqlText(nome),
            db::RecordsetType::Snapshot);
        bool other = false;
        for (; !rs->eof() && !other; rs->moveNext())
            other = Novo || numberText(rs->value(1)) != shown;
        if (other) {
            if (!settings_.repetir_nome) {
                ui_.inform(QStringLiteral("Este nome já existe no banco de dados !"));
                return false;
            }
            if (!ui_.ask(QStringLiteral("Já existe este nome no banco de dados.") + kCr +
                         QStringLiteral("Deseja incluir outro mesmo assim ?")))
                return false;
        }
    }
    // Another person with the same registration number; the person's own number typed back
    // is not a repetition.
    const QString matricula = w_.txtMatricula->text();
    if ((Novo || Alterou_Matricula) && !matricula.isEmpty() && !settings_.repetir_matricula) {
        auto rs =
            d->openRecordset(QStringLiteral("select nome,numero from clientes where matricula=") +
                                 db::sqlText(matricula),
                             db::RecordsetType::Snapshot);
        bool other = false;
        for (; !rs->eof() && !other; rs->moveNext())
            other = Novo || numberText(rs->value(1)) != shown;
        if (other) {
            ui_.inform(QStringLiteral("Esta matrícula já existe no banco de dados !"));
            return false;
        }
    }
    const std::pair<MaskedEdit*, QString> dates[] = {
        {w_.txtNascimento, QStringLiteral("Data nascimento inválida")},
        {w_.txtdtAdmissao, QStringLiteral("Data adesão inválida")}};
    for (const auto& [m, message] : dates) {
        if (m->isEmptyMask()) continue;
        QString text = m->maskedText();
        if (!text_rules::Data_Valida(text)) {
            ui_.inform(message);
            return false;
        }
        if (text != m->maskedText()) m->setMaskedText(text);  // the year with four digits
    }
    return true;
}

void PersonScreen::writeColumns(db::Recordset& rs, const QString& number, bool isNew) {
    auto text = [](const QLineEdit* input) { return input->text(); };
    auto set = [&rs](const char* column, const QVariant& value) {
        rs.setValue(QString::fromLatin1(column), value);
    };
    auto dateOf = [](const MaskedEdit* m) -> QVariant {
        return m->isEmptyMask() ? QVariant() : QVariant(text_rules::dateFromText(m->maskedText()));
    };
    const QString nome = text(w_.txtNome);
    const QString email = text(w_.txtEmail);
    set("numero", number.toLongLong());
    if (isNew) {
        const QDate today = ui_.today();
        set("dtcadastro", today);
        w_.lblDtCadastro->setText(today.toString(text_rules::kQtDateFormat));
    }
    if (const QVariant v = dateOf(w_.txtNascimento); v.isValid()) set("dtnascimento", v);
    set("nome", nome);
    set("nome_sem_acento", text_rules::Remove_Acentos(nome));
    QComboBox* sexo = w_.cmbSexo;
    set("sexo", sexo->currentIndex() < 0 ? QString() : sexo->currentText());
    if (text(w_.txtTel).isEmpty()) w_.txtTel->setText(QStringLiteral("0"));
    set("ddd", text(w_.txtDDD));
    set("telefone1", text(w_.txtTel));
    set("telefone2", text(w_.txttel2));
    set("fax", text(w_.txtFax));
    // The whole street type, as its editor keeps it (up to the column's 10 characters): cut to
    // five, "Rodovia" came back as a type the chooser does not know.
    set("logradouro", w_.cmbLogr->currentText().left(10));
    set("rua", text(w_.txtEnder));
    set("numero_casa", text(w_.txtNumeroCasa));
    set("complemento", text(w_.txtComplemento));
    set("cidade", text(w_.txtCidade));
    set("estado", text(w_.txtEstado));
    set("cep", w_.txtCep->maskedText());
    set("bairro", text(w_.txtBairro));
    set("pais", text(w_.txtPais));
    set("email", email);
    set("dominio", text_rules::Dominio_Email(email));
    set("observacao", w_.txtDesc->toPlainText());
    set("sel", w_.chkSel->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    for (int i = 1; i <= 12; ++i)
        rs.setValue(QStringLiteral("campo%1").arg(i), w_.txtCampo[size_t(i - 1)]->text());
    set("celular", text(w_.txtCelular));
    set("Matricula", text(w_.txtMatricula));
    if (const QVariant v = dateOf(w_.txtdtAdmissao); v.isValid()) set("dtadesao", v);
}

bool PersonScreen::membershipExists(int person, int group) {
    auto rs = connection_.database()->openRecordset(
        QStringLiteral("SELECT numero_grupo from CLIENTES_GRUPOS where numero_cliente=") +
            QString::number(person) + QStringLiteral(" and numero_grupo=") + QString::number(group),
        db::RecordsetType::Snapshot);
    return !rs->eof();
}

void PersonScreen::writeMemberships(int number) {
    QListWidget* lst = w_.lstGrupos;
    for (int i = 0; i < lst->count(); ++i) {
        const QListWidgetItem* item = lst->item(i);
        if (item->text().isEmpty()) continue;
        const int group = item->data(Qt::UserRole).toInt();
        if (membershipExists(number, group)) continue;
        connection_.database()->execute(
            QStringLiteral("INSERT into CLIENTES_GRUPOS (numero_cliente,numero_grupo) values ") +
            QStringLiteral("(") + QString::number(number) + QStringLiteral(",") +
            QString::number(group) + QStringLiteral(")"));
    }
}

void PersonScreen::showAgainAfterConflict() {
    db::Recordset* rs = connection_.mainRecordset();
    Alterou_Nome = Alterou_Matricula = false;
    const int position = rs->absolutePosition();
    try {
        Carrega_Pessoa(true);
    } catch (const db::Error&) {
        // Deleted there: the selection is read again without it.
        try {
            rs->requery();
            Verif_tot_reg();
            if (rs->recordCount() > 0) {
                rs->setAbsolutePosition(std::clamp(position, 0, rs->recordCount() - 1));
                Carrega_Pessoa(true);
            }
        } catch (const db::Error& e) {
            ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
        }
    }
    w_.cmdGravar->setEnabled(false);
}

void PersonScreen::cmdGravar() {
    db::Recordset* rs = connection_.mainRecordset();
    if (!rs || !connection_.database()) return;
    if (!hasCurrentRow() && !Novo) return;
    QLabel* nseq = w_.lblNseq;
    QLabel* dtCadastro = w_.lblDtCadastro;
    const QString shown = nseq->text();
    try {
        if (!checkBeforeSave(shown)) return;
    } catch (const db::Error& e) {
        ui_.inform(QStringLiteral("Não foi possível salvar os dados desta pessoa.") + kCr +
                   e.description());
        return;
    }
    const bool wasNome = Alterou_Nome, wasMatricula = Alterou_Matricula;
    const QString wasCadastro = dtCadastro->text();
    Alterou_Nome = Alterou_Matricula = false;

    const bool isNew = Novo;
    QString number = shown;
    const int shownAt = rs->absolutePosition();
    bool rowWritten = false;
    // The person and the group links are one transaction: a failure anywhere leaves nothing of
    // this save written.
    std::optional<db::Transaction> tx;
    try {
        tx.emplace(*connection_.database());
        if (isNew) {
            number = QString::number(nextPersonNumber());
            nseq->setText(number);
            rs->addNew();
        } else {
            rs->edit();
        }
        writeColumns(*rs, number, isNew);
        rs->update();
        rowWritten = true;
        writeMemberships(number.toInt());
        tx->commit();
    } catch (const db::Error& e) {
        // Nothing was written: the person stays as typed, unsaved, and can be corrected.
        if (rs->editing()) rs->cancelUpdate();
        tx.reset();  // undone here
        if (rowWritten) {
            // The record set saw the row as written: it reads the selection again, at the same
            // place, without it.
            try {
                rs->requery();
                if (shownAt >= 0 && shownAt < rs->recordCount()) rs->setAbsolutePosition(shownAt);
            } catch (const db::Error&) {
            }
        }
        nseq->setText(shown);
        dtCadastro->setText(wasCadastro);
        Alterou_Nome = wasNome;
        Alterou_Matricula = wasMatricula;
        if (e.kind() == db::ErrorKind::Changed) {
            ui_.inform(QStringLiteral("Não foi possível salvar os dados desta pessoa.") + kCr +
                           e.description() + kCr +
                           QStringLiteral("Ela é mostrada de novo como está agora; o que foi "
                                          "digitado aqui não foi gravado."),
                       QString(), ui::Icon::Exclamation);
            showAgainAfterConflict();
            return;
        }
        ui_.inform(QStringLiteral("Não foi possível salvar os dados desta pessoa.") + kCr +
                       e.description(),
                   QString(), ui::Icon::Exclamation);
        return;
    }
    if (isNew) {
        rs->moveLast();
        Novo = false;
    }
    const int position = rs->absolutePosition();
    Verif_tot_reg();
    if (position >= 0) rs->setAbsolutePosition(position);
    w_.cmdGravar->setEnabled(false);
    w_.cmdExcluir->setEnabled(!settings_.readonly);
    emit personSaved(number.toLongLong(), isNew);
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
    if (!trimmed(email).isEmpty() && !text_rules::Email_Valido(email))
        ui_.inform(QStringLiteral("E-mail invalido."));
}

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
        return false;
    }
    if (event->type() == QEvent::FocusIn && input == w_.txtProcurar) {
        // Typing replaces what was searched before.
        auto* e = static_cast<QLineEdit*>(input);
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
    for (uint c : typed)
        if (c < 0x20 || c == 0x7f) return false;
    auto* edit = qobject_cast<QLineEdit*>(input);
    if (!edit) return false;
    if (input == w_.txtDDD) {
        for (uint c : typed)
            if (text_rules::Tecla_Numerica(edit->text(), char32_t(c), true) == 0) return true;
        return false;
    }
    const bool upper = input == w_.txtEstado || (input == w_.txtNome && settings_.nome_maiusculo);
    if (!upper) return false;
    QString out;
    for (uint c : typed) {
        const char32_t u = text_rules::Tecla_Maiuscula(char32_t(c));
        out += QString::fromUcs4(&u, 1);
    }
    if (out == key->text()) return false;
    edit->insert(out);
    return true;
}

}  // namespace people
