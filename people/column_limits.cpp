// The inputs hold no more than their columns: each bound input takes its column's size as its
// maximum length, so the limit shows while typing, and a paste that does not fit says so once.
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "middle/ui/ui.h"
#include "people/masked_edit.h"
#include "people/person_screen.h"

namespace people {

namespace {
QString tooLongMessage(int limit) {
    return QStringLiteral("O texto colado não cabe neste campo, que aceita no máximo ") +
           QString::number(limit) + QStringLiteral(" caracteres.") + QChar(13) +
           QStringLiteral("Foi mantido só o que cabe.");
}
}  // namespace

QList<std::pair<QString, QLineEdit*>> PersonScreen::boundInputsOf(const ScreenWidgets& w) {
    QList<std::pair<QString, QLineEdit*>> out = {
        {QStringLiteral("nome"), w.txtNome},
        {QStringLiteral("telefone1"), w.txtTel},
        {QStringLiteral("telefone2"), w.txttel2},
        {QStringLiteral("fax"), w.txtFax},
        {QStringLiteral("ddd"), w.txtDDD},
        {QStringLiteral("celular"), w.txtCelular},
        {QStringLiteral("email"), w.txtEmail},
        {QStringLiteral("rua"), w.txtEnder},
        {QStringLiteral("numero_casa"), w.txtNumeroCasa},
        {QStringLiteral("complemento"), w.txtComplemento},
        {QStringLiteral("cidade"), w.txtCidade},
        {QStringLiteral("estado"), w.txtEstado},
        {QStringLiteral("bairro"), w.txtBairro},
        {QStringLiteral("pais"), w.txtPais},
        {QStringLiteral("matricula"), w.txtMatricula},
    };
    for (int i = 0; i < 12; ++i)
        out.append({QStringLiteral("campo%1").arg(i + 1), w.txtCampo[size_t(i)]});
    return out;
}

void PersonScreen::applyColumnSizes(const db::TableDef& clientes) {
    auto sizeOf = [&clientes](const QString& column) {
        for (const db::Field& f : clientes.fields)
            if (f.name.compare(column, Qt::CaseInsensitive) == 0 && f.type == db::Text &&
                f.size > 0)
                return f.size;
        return 0;
    };
    for (const auto& [column, input] : boundInputs())
        if (const int size = sizeOf(column); size > 0) input->setMaxLength(size);
    if (const int size = sizeOf(QStringLiteral("observacao")); size > 0) observationLimit_ = size;
}

void PersonScreen::limitObservation() {
    for (const auto& bound : boundInputs()) {
        QLineEdit* input = bound.second;
        input->installEventFilter(this);
        // Qt keeps what fits of an insertion and reports the rest; typing at the limit is
        // stopped before it gets here, so what arrives is a paste or a drop.
        connect(input, &QLineEdit::inputRejected, this,
                [this, input] { ui_.inform(tooLongMessage(input->maxLength())); });
    }
    connect(w_.txtDesc, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = w_.txtDesc->toPlainText();
        const int over = int(text.size()) - observationLimit_;
        if (over <= 0 || observationCut_) return;
        // What was just inserted ends at the caret: its last characters go.
        QTextCursor c = w_.txtDesc->textCursor();
        const int end = c.position();
        const int start = std::max(0, end - over);
        observationCut_ = true;
        c.setPosition(start);
        c.setPosition(start + over, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        w_.txtDesc->setTextCursor(c);
        observationCut_ = false;
        ui_.inform(tooLongMessage(observationLimit_));
    });
    w_.txtDesc->installEventFilter(this);
}

bool PersonScreen::stopTypingAtLimit(QObject* input, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Paste)) return false;
    const bool newLine = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (input == w_.txtDesc && newLine && key->modifiers() == Qt::NoModifier) {
        const QTextCursor c = w_.txtDesc->textCursor();
        return w_.txtDesc->toPlainText().size() - c.selectedText().size() + 1 > observationLimit_;
    }
    const QString typed = key->text();
    if (typed.isEmpty() || typed.at(0).unicode() < 0x20 || typed.at(0).unicode() == 0x7f ||
        (key->modifiers() & Qt::ControlModifier))
        return false;
    if (input == w_.txtDesc) {
        const QTextCursor c = w_.txtDesc->textCursor();
        const qsizetype after =
            w_.txtDesc->toPlainText().size() - c.selectedText().size() + typed.size();
        return after > observationLimit_;  // a key at the limit does nothing
    }
    auto* edit = qobject_cast<QLineEdit*>(input);
    if (!edit || qobject_cast<MaskedEdit*>(edit)) return false;
    const qsizetype after = edit->text().size() - edit->selectedText().size() + typed.size();
    return after > edit->maxLength();
}

}  // namespace people
