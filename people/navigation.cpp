// The four moves through the current record set, the searches and the recount.
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "db/dialect.h"
#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"

namespace people {

namespace {
// The columns of the search options, in the order of the options.
const char* const kSearchColumns[] = {"nome_sem_acento", "observacao", "numero", "matricula"};

// The number a text begins with, as the searched number: leading blanks, a sign, digits and a
// decimal part with a full stop; 0 when the text does not begin with a number.
QString leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    QString n;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        n += text[i++];
    QString digits;
    while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9')
        digits += text[i++];
    QString fraction;
    if (i < text.size() && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char(','))) {
        ++i;
        while (i < text.size() && text[i].unicode() >= '0' && text[i].unicode() <= '9')
            fraction += text[i++];
    }
    if (digits.isEmpty() && fraction.isEmpty()) return QStringLiteral("0");
    const double value = (n + (digits.isEmpty() ? QStringLiteral("0") : digits) + QLatin1Char('.') +
                          (fraction.isEmpty() ? QStringLiteral("0") : fraction))
                             .toDouble();
    return QString::number(value, 'g', 15);
}
}  // namespace

void PersonScreen::guarded(const std::function<void()>& command) {
    try {
        command();
    } catch (const db::Error& e) {
        ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
    }
}

bool PersonScreen::hasCurrentRow() const {
    const db::Recordset* rs = connection_.mainRecordset();
    return rs && !rs->bof() && !rs->eof() && rs->absolutePosition() >= 0;
}

bool PersonScreen::CmdNavegPri() {
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        db::Recordset* rs = connection_.mainRecordset();
        if (!rs || rs->recordCount() == 0) return;
        rs->moveFirst();
        Carrega_Pessoa();
    });
    return true;
}

bool PersonScreen::CmdNavegAnt() {
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        db::Recordset* rs = connection_.mainRecordset();
        if (!rs || rs->recordCount() == 0) return;
        if (!rs->bof()) rs->movePrevious();
        if (rs->bof()) rs->moveFirst();
        Carrega_Pessoa();
    });
    return true;
}

bool PersonScreen::CmdNavegProx() {
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        db::Recordset* rs = connection_.mainRecordset();
        if (!rs || rs->recordCount() == 0) return;
        // After the last row was deleted the set stands past its end: next shows the last row.
        if (!rs->eof()) rs->moveNext();
        if (rs->eof()) rs->moveLast();
        Carrega_Pessoa();
    });
    return true;
}

bool PersonScreen::CmdNavegUlt() {
    if (!host_.Verifica_Alteracoes()) return false;
    guarded([this] {
        db::Recordset* rs = connection_.mainRecordset();
        if (!rs || rs->recordCount() == 0) return;
        rs->moveLast();
        Carrega_Pessoa();
    });
    return true;
}

void PersonScreen::Verif_tot_reg() {
    db::Recordset* rs = connection_.mainRecordset();
    if (!rs || rs->recordCount() == 0) {
        total = 0;
        showCounter(0, 0);
        return;
    }
    const int position = rs->absolutePosition();
    rs->moveLast();
    if (!rs->bof()) rs->moveFirst();
    total = rs->recordCount();
    connection_.raisePersonCount(total);
    showCounter(position + 1, total);
}

// ---- Searching --------------------------------------------------------------------------------

QString PersonScreen::searchCriterion(const QString& typed, int column, int mode) {
    // Without a chosen column the folded name is searched with the text as typed.
    const QString name =
        QString::fromLatin1(column >= 0 && column < 4 ? kSearchColumns[column] : kSearchColumns[0]);
    if (column == 2) return name + QLatin1Char('=') + leadingNumber(typed);
    const QString text = column == 0 ? text_rules::Remove_Acentos(typed) : typed;
    if (mode == 0) {
        QString t = text;
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        return QStringLiteral("left$(") + name + QLatin1Char(',') + QString::number(t.size()) +
               QStringLiteral(")=") + db::sqlText(t);
    }
    return name + QStringLiteral(" like ") +
           db::sqlText(QLatin1Char('*') + text + QLatin1Char('*'));
}

int PersonScreen::searchColumn() const {
    for (int i = 0; i < 4; ++i)
        if (w_.optProcurarCampo[size_t(i)]->isChecked()) return i;
    return -1;
}

int PersonScreen::matchMode() const {
    return w_.optProcurar[1]->isChecked() ? 1 : 0;
}

void PersonScreen::chooseSearchColumn(int index) {
    QRadioButton* start = w_.optProcurar[0];
    QRadioButton* anywhere = w_.optProcurar[1];
    // Observations and registration numbers are searched anywhere in the text.
    if (index == 1 || index == 3) {
        anywhere->setChecked(true);
        start->setEnabled(false);
    } else {
        start->setEnabled(true);
    }
}

void PersonScreen::search(const QString& criterion, const QString& typed) {
    db::Recordset* rs = connection_.mainRecordset();
    if (!rs) return;
    bool found = false;
    try {
        rs->findFirst(criterion);
        found = !rs->noMatch();
    } catch (const db::Error& e) {
        // Only a criterion the engine refuses finds nobody; a lock, a read error or damage is
        // shown in the engine's words.
        if (!e.refused()) {
            ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
            return;
        }
        found = false;
    }
    if (found) {
        guarded([this] { Carrega_Pessoa(); });
        return;
    }
    Mostra_Campos(false);
    host_.Mens(typed + QStringLiteral(" não encontrado !"));
    w_.txtProcurar->setFocus();
}

void PersonScreen::cmdBuscar() {
    if (!host_.Verifica_Alteracoes()) return;
    const QString typed = w_.txtProcurar->text();
    const QString criterion = searchCriterion(typed, searchColumn(), matchMode());
    host_.lastCriterion() = criterion;
    search(criterion, typed);
}

void PersonScreen::cmdProcurar() {
    if (!host_.Verifica_Alteracoes()) return;
    const QString typed = w_.txtProcurar->text();
    const QString criterion = searchCriterion(typed, 1, matchMode());
    host_.lastCriterion() = criterion;
    search(criterion, typed);
}

void PersonScreen::cmdProcurarProximo() {
    db::Recordset* rs = connection_.mainRecordset();
    if (!rs || rs->recordCount() == 0) return;
    try {
        rs->findNext(host_.lastCriterion());
        if (rs->noMatch()) return;
    } catch (const db::Error& e) {
        if (!e.refused()) ui_.inform(e.description(), QString(), ui::Icon::Exclamation);
        return;
    }
    guarded([this] { Carrega_Pessoa(); });
}

}  // namespace people
