/*
 * Drives the person screen's occurrence panels: it pages through, adds, edits and saves the
 * occurrences of the person whose number is shown in lblNseq, and fills the list panel with all of
 * them. Every action reaches the data through currentSet, which keeps one record set in set_ and
 * reopens it when its source query no longer matches the shown number. Mostra_Ocorrencia copies
 * the set's current row into the inputs and records that row's source and bookmark, so a later
 * save edits only that row. The filling_ flag hides the inputs' change signals while code fills
 * them, so only user edits enable the save button, and Verifica_Alteracoes_Ocorr runs before
 * anything replaces an unsaved edit.
 */
#include "people/occurrences_panel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>

#include "db/recordset.h"
#include "ground/settings/settings.h"
#include "ground/text_rules/text_rules.h"
#include "middle/frame/frame.h"
#include "middle/ui/ui.h"
#include "people/masked_edit.h"
#include "people/occurrences_engine.h"

namespace people {

namespace {
// The longest note the table keeps.
constexpr int kNoteSize = 255;
// Separates each message from the database error's description in the dialogs below.
const QChar kCr(13);

// Returns the control unchanged so it can sit in a member initializer; a null control throws
// std::logic_error naming it, so a missing widget stops construction instead of failing at the
// first click.
template <typename T>
T* need(T* control, const char* name) {
    if (!control)
        throw std::logic_error(std::string("the occurrence panel needs the control ") + name);
    return control;
}
}  // namespace

OccurrencePanel::OccurrencePanel(QWidget* window, const OccurrenceWidgets& widgets, QLabel* lblNseq,
                                 db::Connection& connection, const settings::Settings& settings,
                                 ui::Ui& ui, Person person)
    : QObject(window),
      window_(window),
      connection_(connection),
      settings_(settings),
      ui_(ui),
      person_(std::move(person)),
      fraOcorrencias_(need(widgets.fraOcorrencias, "fraOcorrencias")),
      fraOcorrencias2_(need(widgets.fraOcorrencias2, "fraOcorrencias2")),
      cmbTipoOcorrencia_(need(widgets.cmbTipoOcorrencia, "cmbTipoOcorrencia")),
      txtDtOcorr_(need(widgets.txtDtOcorr, "txtDtOcorr")),
      txtHoraOcorr_(need(widgets.txtHoraOcorr, "txtHoraOcorr")),
      txtOcorr_(need(widgets.txtOcorr, "txtOcorr")),
      txtOcorr2_(need(widgets.txtOcorr2, "txtOcorr2")),
      lblTotOcorr_(need(widgets.lblTotOcorr, "lblTotOcorr")),
      lblNseq_(need(lblNseq, "lblNseq")),
      cmdOcorrenciasAnt_(need(widgets.cmdOcorrenciasAnt, "cmdOcorrenciasAnt")),
      cmdOcorrenciasProx_(need(widgets.cmdOcorrenciasProx, "cmdOcorrenciasProx")),
      cmdOcorrenciasNova_(need(widgets.cmdOcorrenciasNova, "cmdOcorrenciasNova")),
      cmdOcorrenciasSalvar_(need(widgets.cmdOcorrenciasSalvar, "cmdOcorrenciasSalvar")),
      cmdFecharOcorr_(need(widgets.cmdFecharOcorr, "cmdFecharOcorr")),
      cmdOcorrencias_(need(widgets.cmdOcorrencias, "cmdOcorrencias")),
      cmdOcorrencias2_(need(widgets.cmdOcorrencias2, "cmdOcorrencias2")),
      cmdEsconderListaOcorr_(need(widgets.cmdEsconderListaOcorr, "cmdEsconderListaOcorr")) {
    // The set goes before the database it reads.
    connection_.onClosing(this, [this] { set_.reset(); });
    connect(cmdOcorrenciasAnt_, &QPushButton::clicked, this, [this] { cmdOcorrenciasAnt(); });
    connect(cmdOcorrenciasProx_, &QPushButton::clicked, this, [this] { cmdOcorrenciasProx(); });
    connect(cmdOcorrenciasNova_, &QPushButton::clicked, this, [this] { cmdOcorrenciasNova(); });
    connect(cmdOcorrenciasSalvar_, &QPushButton::clicked, this, [this] { cmdOcorrenciasSalvar(); });
    // The close button shares the toggle of cmdOcorrencias, so on an open panel it hides it.
    connect(cmdFecharOcorr_, &QPushButton::clicked, this, [this] { cmdOcorrencias(); });
    connect(cmdOcorrencias_, &QPushButton::clicked, this, [this] { cmdOcorrencias(); });
    connect(cmdOcorrencias2_, &QPushButton::clicked, this, [this] { cmdOcorrencias2(); });
    connect(cmdEsconderListaOcorr_, &QPushButton::clicked, this,
            [this] { cmdEsconderListaOcorr(); });
    // An edit of the shown occurrence enables its save button.
    connect(txtOcorr_, &QPlainTextEdit::textChanged, this, [this] { edited(); });
    connect(txtDtOcorr_, &QLineEdit::textChanged, this, [this] { edited(); });
    connect(txtHoraOcorr_, &QLineEdit::textChanged, this, [this] { edited(); });
    // activated is emitted only for a user's choice, not for setCurrentIndex calls, so the panel's
    // own filling of the chooser never counts as an edit.
    connect(cmbTipoOcorrencia_, QOverload<int>::of(&QComboBox::activated), this,
            [this] { edited(); });
    // Inputs get their titles for screen readers.
    cmbTipoOcorrencia_->setAccessibleName(QStringLiteral("Tipo da ocorrência"));
    txtDtOcorr_->setAccessibleName(QStringLiteral("Data da ocorrência"));
    txtHoraOcorr_->setAccessibleName(QStringLiteral("Hora da ocorrência"));
    txtOcorr_->setAccessibleName(QStringLiteral("Ocorrência"));
    txtOcorr2_->setAccessibleName(QStringLiteral("Todas as ocorrências"));
    lblTotOcorr_->setAccessibleName(QStringLiteral("Posição da ocorrência"));
}

// Ignored while the panel fills its own inputs and in read-only mode, so the save button lights
// only for edits a user makes.
void OccurrencePanel::edited() {
    if (filling_ || settings_.readonly) return;
    cmdOcorrenciasSalvar_->setEnabled(true);
}

// An empty or non-numeric label (a new person not saved yet) yields nullopt; surrounding blanks
// are ignored.
std::optional<qint64> OccurrencePanel::shownPerson() const {
    bool ok = false;
    const qint64 n = lblNseq_->text().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

// Returns nullptr without touching set_ when no person is shown or no database is open. reopened
// tells callers the set stands where a fresh open leaves it, not where the user moved it.
db::Recordset* OccurrencePanel::currentSet(bool* reopened) {
    if (reopened) *reopened = false;
    const auto person = shownPerson();
    db::Database* d = connection_.database();
    if (!person || !d) return nullptr;
    if (set_ && set_->source() == occurrenceSetSql(*person)) return set_.get();
    // Assigning the unique_ptr destroys the previous set, so a pointer obtained from an earlier
    // call must not be used after this.
    set_ = openOccurrenceSet(*d, *person);
    if (reopened) *reopened = true;
    return set_.get();
}

void OccurrencePanel::setInputsEnabled(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblTotOcorr_, txtOcorr_, txtDtOcorr_,
                                                      txtHoraOcorr_, cmbTipoOcorrencia_})
        w->setEnabled(on);
}

// The masked edits get their own empty text instead of being cleared, and the placeholder naming a
// type no longer offered goes with the selection.
void OccurrencePanel::clearInputs() {
    lblTotOcorr_->clear();
    txtOcorr_->clear();
    txtDtOcorr_->setMaskedText(txtDtOcorr_->emptyText());
    txtHoraOcorr_->setMaskedText(txtHoraOcorr_->emptyText());
    cmbTipoOcorrencia_->setCurrentIndex(-1);
    cmbTipoOcorrencia_->setPlaceholderText(QString());
}

// With show false the inputs are only disabled and keep their old contents. With force the panel
// is shown whatever the setting; without it mostra_ocorrencias2 decides: 1 shows the panel, 2
// hides it, any other value leaves it as it is.
void OccurrencePanel::Mostra_Ocorrencia(bool show, bool force) {
    filling_ = true;
    newOccurrence_ = false;  // whatever was being added is no longer on the panel
    if (!show) {
        setInputsEnabled(false);
        cmdOcorrenciasSalvar_->setEnabled(false);
        filling_ = false;
        return;
    }
    if (force || settings_.mostra_ocorrencias2 == 1) fraOcorrencias_->show();
    if (!force && settings_.mostra_ocorrencias2 == 2) fraOcorrencias_->hide();
    clearInputs();
    // Emptied before the read so that, when the set is empty or the read fails, a later save finds
    // no matching row and shows the panel again instead of editing.
    shownSource_.clear();
    shownRow_.clear();
    try {
        db::Recordset* rs = currentSet();
        if (!rs || rs->recordCount() <= 0) {
            setInputsEnabled(false);
        } else {
            // A set left past either end is brought back onto a record before its fields are read.
            if (rs->eof()) rs->moveLast();
            if (rs->bof()) rs->moveFirst();
            setInputsEnabled(true);
            shownSource_ = rs->source();
            shownRow_ = rs->bookmark();
            // absolutePosition counts from zero, so the first of three occurrences passes 1 and 3.
            lblTotOcorr_->setText(positionText(rs->absolutePosition() + 1, rs->recordCount()));
            const int type = rs->value(QStringLiteral("tipo_ocorrencia")).toInt();
            const int at = cmbTipoOcorrencia_->findData(type);
            cmbTipoOcorrencia_->setCurrentIndex(at);
            // Type 0 is taken as no type stored: the chooser stays empty with no placeholder.
            if (at < 0 && type != 0) {
                // A type no longer offered (disabled) is still named, greyed, on the chooser.
                cmbTipoOcorrencia_->setPlaceholderText(
                    occurrenceTypeNames(*connection_.database()).value(type));
            }
            const QVariant note = rs->value(QStringLiteral("obs_ocorrencia"));
            txtOcorr_->setPlainText(note.isNull() ? QString() : text_rules::Texto_Campo(note));
            const QVariant date = rs->value(QStringLiteral("data_ocorrencia"));
            txtDtOcorr_->setMaskedText(date.isNull() ? txtDtOcorr_->emptyText()
                                                     : occurrenceDate(date));
            // A null date shows midnight in the time input rather than its empty mask.
            txtHoraOcorr_->setMaskedText(date.isNull() ? QStringLiteral("00:00")
                                                       : occurrenceTime(date));
            // The open list panel is rebuilt for the shown person; Todas_ocorr appends, hence the
            // clear first.
            if (!fraOcorrencias2_->isHidden()) {
                txtOcorr2_->clear();
                Todas_ocorr();
            }
        }
    } catch (const db::Error& e) {
        setInputsEnabled(false);
        ui_.inform(QStringLiteral("Não foi possível ler as ocorrências desta pessoa.") + kCr +
                   e.description());
    }
    // A row just shown counts as unchanged, whatever the filling did to the inputs.
    cmdOcorrenciasSalvar_->setEnabled(false);
    filling_ = false;
}

// Returns true when nothing is unsaved, or after Yes (saved) or No (discarded); the enabled save
// button is the only mark of unsaved changes. The button is turned off before asking and turned on
// again only for Cancel.
bool OccurrencePanel::Verifica_Alteracoes_Ocorr() {
    if (!cmdOcorrenciasSalvar_->isEnabled()) return true;
    cmdOcorrenciasSalvar_->setEnabled(false);
    const ui::Answer answer =
        ui_.message(QStringLiteral("Salvar alterações das ocorrências ? "), ui::Buttons::YesNo,
                    ui::Icon::Question, frame::kProductName + QStringLiteral("-DADOS ALTERADOS"),
                    ui::Answer::Yes);
    if (answer == ui::Answer::Cancel) {
        // Esc: the edited occurrence stays as typed and the caller stops.
        cmdOcorrenciasSalvar_->setEnabled(true);
        return false;
    }
    if (answer == ui::Answer::Yes) {
        cmdOcorrenciasSalvar();
        cmdOcorrenciasSalvar_->setEnabled(false);
    } else {
        newOccurrence_ = false;  // declined: nothing is being added any more
    }
    return true;
}

// Asks about unsaved edits first and stops on Cancel. When currentSet had to reopen the set no
// step is taken, and stepping past either end stays on the last or first record. The panel is
// redrawn with force in every other case, after a read error too.
void OccurrencePanel::move(bool forward) {
    if (!Verifica_Alteracoes_Ocorr()) return;
    try {
        bool reopened = false;
        db::Recordset* rs = currentSet(&reopened);
        // A set opened just now stands on the newest occurrence: that is the one shown first.
        if (rs && !reopened && !rs->eof()) {
            if (forward) {
                rs->moveNext();
                if (rs->eof()) rs->moveLast();
            } else {
                rs->movePrevious();
                if (rs->bof()) rs->moveFirst();
            }
        }
    } catch (const db::Error& e) {
        ui_.inform(QStringLiteral("Não foi possível ler as ocorrências desta pessoa.") + kCr +
                   e.description());
    }
    Mostra_Ocorrencia(true, true);
}

void OccurrencePanel::cmdOcorrenciasAnt() {
    move(false);
}

void OccurrencePanel::cmdOcorrenciasProx() {
    move(true);
}

// Allowed for a saved person, or for a new one that the save will store first. The prefill runs
// under filling_, so edited() stays silent and the save button is enabled explicitly; the default
// type is chosen only when the chooser offers it.
void OccurrencePanel::cmdOcorrenciasNova() {
    if (settings_.readonly) return;
    if (!shownPerson() && !(person_.isNew && person_.isNew())) return;  // nobody to write for
    if (!Verifica_Alteracoes_Ocorr()) return;
    filling_ = true;
    txtOcorr_->clear();
    const QDateTime now = ui_.now();
    txtDtOcorr_->setMaskedText(now.date().toString(QStringLiteral("dd/MM/yyyy")));
    txtHoraOcorr_->setMaskedText(now.time().toString(QStringLiteral("hh:mm")));
    cmbTipoOcorrencia_->setCurrentIndex(-1);
    cmbTipoOcorrencia_->setPlaceholderText(QString());
    const int type = person_.defaultType ? person_.defaultType() : 0;
    const int at = cmbTipoOcorrencia_->findData(type);
    if (at >= 0) cmbTipoOcorrencia_->setCurrentIndex(at);
    filling_ = false;
    setInputsEnabled(true);
    cmdOcorrenciasSalvar_->setEnabled(true);
    cmbTipoOcorrencia_->setFocus();
    // Set last because Verifica_Alteracoes_Ocorr above may clear it; the save reads it to choose
    // between adding a row and editing the shown one.
    newOccurrence_ = true;
}

// Each check that fails informs and returns before anything is written, in this order: empty date,
// invalid date, empty time, invalid time, note longer than kNoteSize.
void OccurrencePanel::cmdOcorrenciasSalvar() {
    // 1-4: date and time.
    if (txtDtOcorr_->isEmptyMask()) {
        ui_.inform(QStringLiteral("Informar a Data da ocorrência."));
        return;
    }
    // Data_Valida may rewrite the text it checks, for example to a four-digit year, and
    // dateFromText reads the rewritten copy.
    QString dateText = txtDtOcorr_->maskedText();
    if (!text_rules::Data_Valida(dateText)) {
        ui_.inform(QStringLiteral("Data ocorrência inválida."));
        return;
    }
    const QDate date = text_rules::dateFromText(dateText);
    if (txtHoraOcorr_->isEmptyMask()) {
        ui_.inform(QStringLiteral("Informar a Hora da ocorrência."));
        return;
    }
    const std::optional<QTime> time = timeFromText(txtHoraOcorr_->maskedText());
    if (!time || !date.isValid()) {
        ui_.inform(time ? QStringLiteral("Data ocorrência inválida.")
                        : QStringLiteral("Hora ocorrência inválida."));
        return;
    }
    const QString note = txtOcorr_->toPlainText();
    // Counted in QString code units: 255 passes, 256 is refused with both numbers in the message.
    if (note.size() > kNoteSize) {
        ui_.inform(QStringLiteral("A ocorrência pode ter no máximo %1 caracteres (tem %2).")
                       .arg(kNoteSize)
                       .arg(note.size()));
        return;
    }
    // Captured before the person save below, which may reach personSaved and other panel code.
    const bool isNew = newOccurrence_;
    db::Database* d = connection_.database();
    if (!d) return;
    try {
        // 5: the type. An occurrence of a type no longer offered keeps it.
        int type = 0;
        bool keepStoredType = false;
        if (cmbTipoOcorrencia_->currentIndex() >= 0) {
            type = cmbTipoOcorrencia_->currentData().toInt();
        } else if (!isNew) {
            db::Recordset* rs = set_.get();
            keepStoredType = rs && !rs->eof() && !rs->bof() &&
                             rs->value(QStringLiteral("tipo_ocorrencia")).toInt() != 0;
        }
        // Only a message: the save goes on and writes type 0 when nothing is chosen and no stored
        // type is kept.
        if (cmbTipoOcorrencia_->currentIndex() < 0 && !keepStoredType)
            ui_.inform(QStringLiteral("Informar o tipo da ocorrência."));

        db::Recordset* rs = nullptr;
        qint64 person = 0;
        if (!isNew) {
            // 6: the shown occurrence, changed where it stands.
            // Only the very row the panel shows is changed: a panel left over from another
            // person (or a set moved since) is shown afresh instead.
            bool reopened = false;
            rs = currentSet(&reopened);
            if (!rs || reopened || rs->eof() || rs->bof() || rs->source() != shownSource_ ||
                rs->bookmark() != shownRow_) {
                ui_.inform(
                    QStringLiteral("A ocorrência mostrada não é mais a atual; ela foi "
                                   "mostrada de novo sem salvar."));
                Mostra_Ocorrencia(true, true);
                return;
            }
            // Editing in place rests on the check above that the set still stands on the
            // bookmarked row.
            rs->edit();
        } else {
            // 7: a new occurrence; a new person is saved first.
            if (person_.isNew && person_.isNew()) {
                if (person_.save) person_.save();
                // When the person save left its button enabled it did not complete, and the
                // occurrence stays on the panel unsaved.
                if (person_.savePending && person_.savePending()) return;
            }
            const auto shown = shownPerson();
            if (!shown) return;
            person = *shown;
            rs = currentSet();  // the set of the person just saved, not the one shown before
            if (!rs) return;
            const int number = nextOccurrenceNumber(*d, person);
            rs->addNew();
            rs->setValue(QStringLiteral("numero_cliente"), person);
            rs->setValue(QStringLiteral("numero_ocorrencia"), number);
        }
        // 8: the rest. The date and time are one value, built from their parts.
        if (!keepStoredType) rs->setValue(QStringLiteral("tipo_ocorrencia"), type);
        rs->setValue(QStringLiteral("obs_ocorrencia"), note);
        // The date and the time input are joined into one UTC QDateTime for the single column.
        rs->setValue(QStringLiteral("data_ocorrencia"), QDateTime(date, *time, Qt::UTC));
        // A failed update cancels the pending edit or addition so the set is not left in either,
        // then rethrows to the message below; the save button stays enabled so the typed values
        // can be saved again.
        try {
            rs->update();
        } catch (...) {
            if (rs->editing()) rs->cancelUpdate();
            throw;
        }
        // 9-10
        if (isNew) {
            newOccurrence_ = false;
            rs->moveLast();
            Mostra_Ocorrencia(true, true);
        }
        cmdOcorrenciasSalvar_->setEnabled(false);
    } catch (const db::Error& e) {
        ui_.inform(QStringLiteral("Não foi possível salvar a ocorrência.") + kCr + e.description(),
                   QString(), ui::Icon::Exclamation);
    }
}

// Appends to txtOcorr2, so callers clear it first. Type names come from the chooser; a type it no
// longer offers is passed as nullopt and allOccurrencesText decides how it reads. CR-LF line ends
// become LF and one trailing newline is dropped, so the text ends without an empty line.
void OccurrencePanel::Todas_ocorr() {
    try {
        db::Recordset* rs = currentSet();
        if (!rs) return;
        const QString text = allOccurrencesText(*rs, [this](int type) -> std::optional<QString> {
            const int at = cmbTipoOcorrencia_->findData(type);
            if (at < 0) return std::nullopt;
            return cmbTipoOcorrencia_->itemText(at);
        });
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
        txtOcorr2_->setPlainText(txtOcorr2_->toPlainText() + shown);
    } catch (const db::Error& e) {
        ui_.inform(QStringLiteral("Não foi possível ler as ocorrências desta pessoa.") + kCr +
                   e.description());
    }
}

void OccurrencePanel::cmdOcorrencias() {
    // Toggles visibility; when shown, the panel is raised above overlapping widgets.
    fraOcorrencias_->setVisible(fraOcorrencias_->isHidden());
    if (!fraOcorrencias_->isHidden()) fraOcorrencias_->raise();
}

// Every opening rebuilds the list from the current set, so it shows saves made while it was
// hidden.
void OccurrencePanel::cmdOcorrencias2() {
    if (!fraOcorrencias2_->isHidden()) {
        fraOcorrencias2_->hide();
        return;
    }
    txtOcorr2_->clear();
    Todas_ocorr();
    fraOcorrencias2_->show();
    fraOcorrencias2_->raise();
}

void OccurrencePanel::cmdEsconderListaOcorr() {
    fraOcorrencias2_->hide();
}

void OccurrencePanel::personLoaded(bool show) {
    // Read again at every load (another desk or window may have changed them), standing on the
    // newest: the panel's first move goes back from there.
    set_.reset();
    // Opening early lets the set stand on the newest occurrence; on an error set_ may stay empty
    // and the next use opens it again.
    try {
        currentSet();
    } catch (const db::Error&) {
        // Said when the panel is shown or used.
    }
    // Without force the mostra_ocorrencias2 setting decides whether the panel itself is shown.
    if (show) Mostra_Ocorrencia(true, false);
}

// Returns at once when no number is shown, no database is open, or set_ already belongs to this
// number. A read error leaves the panel as it is; a redraw follows only when nothing is being
// typed and the setting is above 0.
void OccurrencePanel::personSaved() {
    if (!shownPerson() || !connection_.database()) return;
    db::Recordset* rs = set_.get();
    if (rs && rs->source() == occurrenceSetSql(*shownPerson())) return;  // the set is this one's
    try {
        currentSet();
    } catch (const db::Error&) {
        return;  // read again, with its message, when the panel is used
    }
    // An occurrence being typed (the person saved on its way to being stored, or by the
    // unsaved-changes question before it) stays on the panel: it is saved into the set just
    // opened.
    if (newOccurrence_ || cmdOcorrenciasSalvar_->isEnabled()) return;
    if (settings_.mostra_ocorrencias2 > 0) Mostra_Ocorrencia(true, false);
}

void OccurrencePanel::newPerson() {
    // Disables the inputs and the save button without clearing them, and drops any occurrence
    // being added.
    Mostra_Ocorrencia(false, false);
}

}  // namespace people
