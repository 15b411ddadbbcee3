/*
 * Mode 5 of the batch window: a panel with four check options, a field chooser used only by the
 * blank-field check, three result options and two tool buttons. Choosing a check enables only the
 * results that fit it. Efetuar validates the choices and opens the listing file when a listing is
 * wanted. It then hands repeated e-mails or names to checkRepeated, which works over the whole
 * registry, and invalid e-mails or a blank field to checkSelection, which works over the current
 * selection. Both fill one Outcome, which efetuar reports through the frame after endRun, before
 * it refreshes the main window.
 */
#include "batch/mode_check.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "batch/batch_engine.h"
#include "batch/consistency.h"
#include "batch/frm_massa.h"
#include "batch/window_data.h"
#include "db/chunked.h"
#include "db/recordset.h"
#include "middle/ui/ui.h"

namespace batch {

using namespace massa;

namespace {

// Shift and a right click on the result frame show the hidden "Corrige Dados".
class RevealOnShiftRightClick : public QObject {
  public:
    // The filter is a child of the watched frame, so it is destroyed with it.
    RevealOnShiftRightClick(QWidget* watched, QWidget* hidden) : QObject(watched), hidden_(hidden) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            // Only a right-button release with Shift held reveals the button, and nothing in this
            // mode hides it again.
            if (m->button() == Qt::RightButton && (m->modifiers() & Qt::ShiftModifier))
                hidden_->show();
        }
        // The event is passed on, never swallowed, so the frame still handles the click itself.
        return QObject::eventFilter(watched, event);
    }

  private:
    QWidget* hidden_;
};

}  // namespace

QWidget* CheckMode::build(QWidget* window) {
    auto* p = new QGroupBox(QStringLiteral("Consistir dados"), window);
    auto* v = new QVBoxLayout(p);
    const char* checks[] = {"Checar e-mails repetidos", "Checar nomes repetidos",
                            "Checar e-mails incorretos", "Checar campo em branco"};
    auto* checkGroup = new QButtonGroup(p);
    for (int i = 0; i < 4; ++i) {
        // Options are named optTipoConsist_1 to 4, so a check number is its index plus one, as
        // efetuar reads it.
        QRadioButton* o =
            option(p, QStringLiteral("optTipoConsist_%1").arg(i + 1), QString::fromUtf8(checks[i]));
        optTipoConsist_ << o;
        checkGroup->addButton(o);
        v->addWidget(o);
        // Only the toggle to on calls chooseCheck, since checking one option also toggles the
        // previous one off.
        QObject::connect(o, &QRadioButton::toggled, receiver(), [this, i](bool on) {
            if (on) chooseCheck(i + 1);
        });
    }
    // Hidden until check 4 is chosen; load fills it.
    cmbcampos_ = new QComboBox(p);
    cmbcampos_->setObjectName(QStringLiteral("cmbcampos"));
    cmbcampos_->setAccessibleName(QStringLiteral("Campo"));
    cmbcampos_->hide();
    v->addWidget(cmbcampos_);

    fraResultado_ = new QGroupBox(p);
    fraResultado_->setObjectName(QStringLiteral("fraResultado"));
    fraResultado_->setAccessibleName(QStringLiteral("Resultado"));
    auto* r = new QVBoxLayout(fraResultado_);
    const char* results[] = {
        "Gerar listagem com o resultado",
        "Marcar o resultado (desmarca todos primeiro), para poder filtrar em seguida",
        "Excluir automaticamente"};
    auto* resultados = new QButtonGroup(p);  // one of them sits in a row of its own
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("optResultado_%1").arg(i + 1);
        const QString caption = QString::fromUtf8(results[i]);
        // The long one wraps, so that the window fits a small screen.
        QRadioButton* o = i == 1 ? wrappedOption(fraResultado_, name, caption)
                                 : option(fraResultado_, name, caption);
        optResultado_ << o;
        resultados->addButton(o);
        // For the wrapped option the row that holds it and its caption goes into the layout, not
        // the bare option.
        r->addWidget(i == 1 ? o->parentWidget() : o);
    }
    v->addWidget(fraResultado_);

    auto* tools = new QHBoxLayout;
    cmdIndexarEmail_ = new QPushButton(QStringLiteral("Indexar E-mails"), p);
    cmdIndexarEmail_->setObjectName(QStringLiteral("cmdIndexarEmail"));
    cmdIndexarEmail_->setToolTip(
        QStringLiteral("Indexa pelo campo e-mail para ficar mais rápido lidar com esse campo"));
    cmdCorrigeDados_ = new QPushButton(QStringLiteral("Corrige Dados"), p);
    cmdCorrigeDados_->setObjectName(QStringLiteral("cmdCorrigeDados"));
    cmdCorrigeDados_->hide();
    // Reveals cmdCorrigeDados_ on Shift plus right click on the result frame.
    new RevealOnShiftRightClick(fraResultado_, cmdCorrigeDados_);
    QObject::connect(cmdIndexarEmail_, &QPushButton::clicked, receiver(),
                     [this] { cmdIndexarEmail(); });
    QObject::connect(cmdCorrigeDados_, &QPushButton::clicked, receiver(),
                     [this] { cmdCorrigeDados(); });
    tools->addWidget(cmdIndexarEmail_);
    tools->addWidget(cmdCorrigeDados_);
    tools->addStretch(1);
    v->addLayout(tools);
    v->addStretch(1);
    return p;
}

void CheckMode::load() {
    // The field chooser: person number to the twelfth free field.
    for (int i = 0; i < link().catalogue.size() && i <= 36; ++i) {
        const frame::CatalogEntry& e = link().catalogue[i];
        const QString label = e.label.trimmed();
        cmbcampos_->addItem(label.isEmpty() ? e.column : label, e.column);
    }
    // Starts with no field chosen, so check 4 asks for one until the user picks it.
    cmbcampos_->setCurrentIndex(-1);
}

void CheckMode::chooseCheck(int check) {
    // Repeat checks (1, 2) allow deletion but not marking, and checks 3 and 4 the reverse. E.g.
    // with Excluir checked, switching from check 1 to 3 disables it and the loop below moves the
    // choice to the listing.
    const bool repeated = check == 1 || check == 2;
    optResultado_[2]->setEnabled(repeated);
    optResultado_[1]->setEnabled(!repeated);
    // A result that no longer fits the check falls back to the report.
    for (QRadioButton* o : {optResultado_[1], optResultado_[2]})
        if (o->isChecked() && !o->isEnabled()) optResultado_[0]->setChecked(true);
    cmbcampos_->setVisible(check == 4);
    // A new check makes the last run's count stale.
    frame_.hideCounter();
}

void CheckMode::efetuar() {
    MassaLink& l = link();
    // No result chosen means the listing.
    if (chosen(optResultado_) < 0) optResultado_[0]->setChecked(true);
    // chosen gives -1 when no check is checked, so check is 0 here.
    const int check = chosen(optTipoConsist_) + 1;
    if (check == 0) {
        l.ui.inform(QStringLiteral("Escolha uma opção de verificação."));
        return;
    }
    if (check == 4 && cmbcampos_->currentIndex() < 0) {
        l.ui.inform(QStringLiteral("Escolha um campo para a verificação."));
        return;
    }
    const int result = chosen(optResultado_) + 1;  // 1 report, 2 marks, 3 deletion
    db::Database* d = l.connection.database();
    // Without a database nothing starts, and no run is begun.
    if (!d) return;
    const QString column = check == 4 ? cmbcampos_->currentData().toString() : QString();
    const QString caption = check == 4 ? cmbcampos_->currentText() : QString();

    // The run begins before the report is opened, so the failure path below must call endRun
    // itself before informing.
    frame_.beginRun();
    Outcome out;
    frame::OutputFile report;
    QString reportName = l.folders.tempFolder + QStringLiteral("Reultado_consistencia_dados.txt");
    bool reportOpen = false;
    try {
        if (result == 1) {
            // Only the listing needs the file; marking and deletion never open it.
            if (!report.Abre_Arquivo_Saida(reportName, l.folders.dataFolder)) {
                frame_.endRun();
                l.ui.inform(QStringLiteral("Não foi possível criar o arquivo ") + reportName +
                                QStringLiteral("\r") + report.errorString(),
                            QString(), ui::Icon::Exclamation);
                return;
            }
            reportOpen = true;
            // The report starts with today's date, then the title for the chosen check, which for
            // check 4 includes the field's label.
            report.writeLine(QStringLiteral("Reultado consistência dados - ") +
                             l.ui.today().toString(QStringLiteral("dd/MM/yyyy")));
            const QString titles[] = {QStringLiteral("Relação de e-mails repetidos:"),
                                      QStringLiteral("Relação de nomes repetidos:"),
                                      QStringLiteral("Relação de e-mails inválidos:"),
                                      QStringLiteral("Relação de campo '") + caption +
                                          QStringLiteral("' não preenchido:")};
            report.writeLine(titles[check - 1]);
            report.writeLine(QString());
        }
        // Repeats go over the whole registry, and checks 3 and 4 over the current selection.
        if (check == 1 || check == 2)
            checkRepeated(*d, check, result, report, out);
        else
            checkSelection(*d, check, result, column, report, out);
    } catch (const db::Error& e) {
        // A database error ends the check early; its description makes reportEnd treat the run as
        // failed.
        out.error = e.description();
    }

    // Requeried after deletions so the selection drops the deleted people, and after marking so
    // the new marks show.
    if (out.deleted) l.selection.requery();
    if (result == 2) l.selection.requery();
    frame_.endRun();
    // When reportEnd returns false the listing, if opened, is still closed with false. Otherwise a
    // listing with no rows is closed with false and the none-found message shown, and one with
    // rows is closed with true.
    if (!frame_.reportEnd(out.cancelled, out.error, out.count)) {
        if (reportOpen) report.Fecha_Arquivo_Saida(reportName, l.folders.dataFolder, false, l.ui);
    } else if (result == 1) {
        if (out.count == 0) {
            report.Fecha_Arquivo_Saida(reportName, l.folders.dataFolder, false, l.ui);
            const QString none[] = {
                QStringLiteral("Não foram encontrados e-mails repetidos na filtragem atual."),
                QStringLiteral("Não foram encontrados nomes repetidos na filtragem atual."),
                QStringLiteral("Não foram encontrados e-mails inválidos na filtragem atual."),
                QStringLiteral("Não foram encontrados campo ") + column +
                    QStringLiteral(" não preenchido na filtragem atual.")};
            l.ui.inform(none[check - 1]);
        } else {
            report.Fecha_Arquivo_Saida(reportName, l.folders.dataFolder, true, l.ui);
        }
    } else if (result == 2) {
        // The filter runs only when the main window offers it; the message is shown either way.
        if (l.Filtrar_Marcados) l.Filtrar_Marcados();
        l.ui.inform(QStringLiteral("Terminado. Filtrando para o resultado"));
    } else {
        l.ui.inform(QStringLiteral("Terminado."));
    }
    // Every path past beginRun reaches here, except a listing file that could not be created.
    if (l.Verif_tot_reg) l.Verif_tot_reg();
    if (l.reloadShownPerson) l.reloadShownPerson();
}

void CheckMode::checkRepeated(db::Database& d, int check, int result, frame::OutputFile& report,
                              Outcome& out) {
    // The column whose values are compared.
    const QString k = check == 1 ? QStringLiteral("email") : QStringLiteral("nome");
    if (result == 1) {
        report.writeLine(check == 1 ? QStringLiteral("qtd. - emails duplicados")
                                    : QStringLiteral("qtd. - nomes duplicados"));
        // out.count counts distinct repeated values, not people. E.g. two addresses each held by 3
        // people give count 2 and the lines "3 | a" and "3 | b".
        for (const RepeatedValue& v : repeatedValues(d, k)) {
            ++out.count;
            report.writeLine(QString::number(v.count) + QStringLiteral(" | ") + v.value);
        }
        frame_.showCounter(out.count);
    } else {
        // Any other result deletes the repeated people through the engine. The images folder is
        // passed along, and progress and Parar go through the observer. deleted makes efetuar
        // requery.
        const RunResult r = deleteRepeated(d, k, link().imagesFolder, &frame_.observer());
        out.count = r.counted;
        out.error = r.error;
        out.cancelled = r.cancelled;
        out.deleted = true;
    }
}

void CheckMode::checkSelection(db::Database& d, int check, int result, const QString& column,
                               frame::OutputFile& report, Outcome& out) {
    db::Recordset* selection = link().selection.recordset();
    // Without a recordset out stays at zero, so a listing reports that nothing was found.
    if (!selection) return;
    const bool empty = selection->recordCount() == 0;
    // Marking blanks is one database call given only the column, not the selection; with an empty
    // selection everyone is unmarked instead, so no old marks remain to filter by.
    if (check == 4 && result == 2) {
        if (!empty)
            out.count = markBlank(d, column);
        else
            unmarkEveryone(d);
        frame_.showCounter(out.count);
    } else if (!empty) {
        // The selection's person numbers, which bound the search.
        db::NumberList list(d, *selection);
        const QList<PersonFound> found =
            check == 3 ? invalidEmails(d, Numbers::of(list), &frame_.observer())
                       : blankField(d, Numbers::of(list), column, &frame_.observer());
        // The search returns only its finds, so a Parar is read from the frame afterwards.
        out.cancelled = frame_.stopRequested();
        out.count = found.size();
        if (result == 1) {
            // Check 3 lines are number | name | e-mail under a header; check 4 lines are name |
            // number, with no header.
            if (check == 3) report.writeLine(QStringLiteral("número   nome     e-mail"));
            for (const PersonFound& p : found)
                report.writeLine(check == 3
                                     ? QString::number(p.numero) + QStringLiteral(" | ") + p.nome +
                                           QStringLiteral(" | ") + p.email
                                     : p.nome + QStringLiteral(" | ") + QString::number(p.numero));
            frame_.showCounter(out.count);
        } else if (!out.cancelled) {
            QList<qint64> numbers;
            numbers.reserve(found.size());
            for (const PersonFound& p : found) numbers << p.numero;
            // Marks only the people found, as the result option says.
            const RunResult r = markOnly(d, numbers, &frame_.observer());
            out.error = r.error;
            out.cancelled = r.cancelled;
        }
    } else if (check == 3 && result == 2) {
        // Marking invalid e-mails over an empty selection unmarks everyone, so the filter that
        // follows shows nobody.
        unmarkEveryone(d);
    }
}

void CheckMode::cmdIndexarEmail() {
    db::Database* d = link().connection.database();
    // Refused while a run is going, so the index build never overlaps a batch.
    if (!d || frame_.running()) return;
    link().ui.setBusy(true);
    try {
        createEmailIndex(*d);
    } catch (const db::Error& e) {
        // The busy pointer is cleared before the message on the error path, and after success
        // below.
        link().ui.setBusy(false);
        link().ui.inform(
            QStringLiteral("Não foi possível criar o índice dos e-mails: ") + e.description(),
            QString(), ui::Icon::Exclamation);
        return;
    }
    link().ui.setBusy(false);
}

void CheckMode::cmdCorrigeDados() {
    // Works only on an open connection and never during a run; errors are shown, not rethrown.
    if (frame_.running() || !link().connection.isOpen()) return;
    try {
        link().connection.Corrige_Dados();
    } catch (const db::Error& e) {
        link().ui.inform(QStringLiteral("Erro ao corrigir os dados: ") + e.description(), QString(),
                         ui::Icon::Exclamation);
    }
}

}  // namespace batch
