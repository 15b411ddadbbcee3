/*
 * A dialog for batch operations on people: a group of radio options picks a mode, and modes 1, 2,
 * 3 and 5 each own a panel built and loaded by their mode object, while mode 4 only opens the
 * label window through the link and then restores the previous mode. Efetuar hands the work to the
 * checked mode's efetuar. beginRun and endRun bracket a run: between them running_ is set, so
 * Voltar, Escape and reject are ignored and most controls are disabled. The shared observer shows
 * the counter and pumps events, so a click on Parar can set cancel_ during the run.
 */
#include "batch/frm_massa.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "batch/batch_engine.h"
#include "batch/mode_check.h"
#include "batch/mode_file.h"
#include "batch/mode_pick.h"
#include "batch/mode_selection.h"
#include "ground/settings/settings.h"
#include "middle/theme/theme.h"
#include "middle/ui/ui.h"

namespace batch {

// ---- Progress and stop ------------------------------------------------------------------------

class frmMassa::Observer : public BatchObserver {
  public:
    explicit Observer(frmMassa& w) : w_(w) {}
    void counted(qint64 count) override { w_.showCounter(count); }
    // The counts are ignored: only pending events are processed, so the window repaints and a
    // click on Parar is handled during a long run.
    void progress(qint64, qint64) override { QApplication::processEvents(); }
    // Events are processed before cancel_ is read, so a Parar click waiting in the queue is seen
    // at this check rather than the next one.
    bool cancelRequested() override {
        QApplication::processEvents();
        return w_.cancel_;
    }

  private:
    // The dialog owns this observer through observer_, so the reference stays valid for as long as
    // the observer exists.
    frmMassa& w_;
};

namespace {

// The modes that have a panel, in the order of their panels.
constexpr int kPanelModes[] = {1, 2, 3, 5};

}  // namespace

// ---- Building ---------------------------------------------------------------------------------

frmMassa::frmMassa(MassaLink link, QWidget* parent)
    : QDialog(parent),
      link_(std::move(link)),
      observer_(std::make_unique<Observer>(*this)),
      selectionMode_(std::make_unique<SelectionMode>(static_cast<MassaFrame&>(*this))),
      pickMode_(std::make_unique<PickMode>(static_cast<MassaFrame&>(*this))),
      fileMode_(std::make_unique<FileMode>(static_cast<MassaFrame&>(*this))),
      checkMode_(std::make_unique<CheckMode>(static_cast<MassaFrame&>(*this))) {
    setObjectName(QStringLiteral("frmMassa"));
    setWindowTitle(massa::kTitle);
    build();
    load();
}

frmMassa::~frmMassa() = default;

// Mode 4, 0 (nothing checked) and any other number give nullptr, so callers must test the result,
// as cmdefetuar does; build and load pass only kPanelModes values.
MassaMode* frmMassa::modeObject(int m) const {
    switch (m) {
        case 1:
            return selectionMode_.get();
        case 2:
            return pickMode_.get();
        case 3:
            return fileMode_.get();
        case 5:
            return checkMode_.get();
        default:
            return nullptr;
    }
}

void frmMassa::build() {
    auto* outer = new QVBoxLayout(this);
    lblFormCaption_ = new QLabel(this);
    lblFormCaption_->setObjectName(QStringLiteral("lblFormCaption"));
    lblFormCaption_->setStyleSheet(
        QStringLiteral("color: white; background: #20009F; font-size: 14pt; padding: 4px;"));
    outer->addWidget(lblFormCaption_);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto* left = new QVBoxLayout;
    fraModo_ = new QGroupBox(QStringLiteral("Escolha um modo de operção"), this);
    fraModo_->setObjectName(QStringLiteral("fraModo"));
    auto* modes = new QVBoxLayout(fraModo_);
    const struct {
        int index;
        const char* caption;
    } modeCaptions[] = {{1, "&A-Operações com a filtragem atual"},
                        {2, "&B-Escolha as pessoas para as Operações"},
                        {3, "&C-Operações a partir de arquivo texto ou csv"},
                        {4, "&D-Impressão de etiquetas para filtragem atual"},
                        {5, "&D-Consistência de dados"}};
    for (const auto& m : modeCaptions) {
        // The label mode is the label window's, opened from here when the main window offers it.
        if (m.index == 4 && !link_.openLabels) continue;
        // The mode number is kept as a property because the positions in optModo_ shift when mode
        // 4 is skipped, so a position cannot stand for a mode.
        QRadioButton* o = massa::option(fraModo_, QStringLiteral("optModo_%1").arg(m.index),
                                        QString::fromUtf8(m.caption));
        o->setProperty("mode", m.index);
        optModo_ << o;
        modes->addWidget(o);
        const int index = m.index;
        // previousMode_ remembers the last panel mode so that chooseLabelMode can go back to it
        // after the label window.
        connect(o, &QRadioButton::toggled, this, [this, index](bool on) {
            if (on) {
                chooseMode(index);
                if (index != 4) previousMode_ = index;
            }
        });
    }
    left->addWidget(fraModo_);
    left->addStretch(1);

    fraAlterados_ = new QWidget(this);
    fraAlterados_->setObjectName(QStringLiteral("fraAlterados"));
    auto* counter = new QHBoxLayout(fraAlterados_);
    auto* efetuados = new QLabel(QStringLiteral("Efetuados:"), fraAlterados_);
    efetuados->setObjectName(QStringLiteral("lblEfetuados"));
    lblTotal_ = new QLabel(QStringLiteral("0"), fraAlterados_);
    lblTotal_->setObjectName(QStringLiteral("lblTotal"));
    lblTotal_->setStyleSheet(QStringLiteral("color: #00FF00; font-weight: bold;"));
    efetuados->setBuddy(lblTotal_);
    cmdParar_ = new QPushButton(QStringLiteral("Parar"), fraAlterados_);
    cmdParar_->setObjectName(QStringLiteral("cmdParar"));
    cmdParar_->setToolTip(QStringLiteral("Parar a operação (o que já foi feito fica)"));
    cmdParar_->setEnabled(false);
    // Parar only raises the flag; the run stops when the observer's cancelRequested is next asked,
    // and the work done until then remains.
    connect(cmdParar_, &QPushButton::clicked, this, [this] { cancel_ = true; });
    counter->addWidget(efetuados);
    counter->addWidget(lblTotal_, 1);
    counter->addWidget(cmdParar_);
    left->addWidget(fraAlterados_);

    auto* buttons = new QHBoxLayout;
    cmdefetuar_ = new QPushButton(QStringLiteral("Efetuar"), this);
    cmdefetuar_->setObjectName(QStringLiteral("cmdefetuar"));
    cmdVoltar_ = new QPushButton(QStringLiteral("Voltar"), this);
    cmdVoltar_->setObjectName(QStringLiteral("cmdVoltar"));
    cmdVoltar_->setToolTip(QStringLiteral("Voltar para tela principal"));
    connect(cmdefetuar_, &QPushButton::clicked, this, [this] { cmdefetuar(); });
    connect(cmdVoltar_, &QPushButton::clicked, this, [this] {
        // While a run is going, Voltar does nothing.
        if (!running_) accept();
    });
    buttons->addWidget(cmdefetuar_);
    buttons->addWidget(cmdVoltar_);
    left->addLayout(buttons);
    body->addLayout(left);

    auto* panels = new QVBoxLayout;
    // picLivre_ is filled in kPanelModes order, so picLivre_[i] is the panel of mode
    // kPanelModes[i]; chooseMode depends on this pairing.
    for (int m : kPanelModes) {
        QWidget* panel = modeObject(m)->build(this);
        panel->setObjectName(QStringLiteral("picLivre_%1").arg(m));
        panel->hide();
        panels->addWidget(panel);
        picLivre_ << panel;
    }
    panels->addStretch(1);
    body->addLayout(panels, 1);
    // The smallest screen the program runs on is 800 x 600: every mode fits in 800 pixels.
    resize(800, 560);
}

void frmMassa::load() {
    // Centred on the screen.
    const QSize screen = link_.ui.screenSize();
    if (screen.isValid())
        move((screen.width() - width()) / 2, qMax(0, (screen.height() - height()) / 2));

    for (int m : kPanelModes) modeObject(m)->load();

    lblFormCaption_->setText(QStringLiteral("TELMORA - Operações em lote"));
    lblTotal_->setText(QStringLiteral("0"));
    fraAlterados_->hide();

    if (link_.settings.readonly) {
        // Positions 0 and 1 are modes 1 and 2, because only mode 4 can be skipped and it comes
        // after them.
        optModo_[0]->setEnabled(false);
        optModo_[1]->setEnabled(false);
    }
    const theme::Cores cores =
        theme::Cores::of(link_.settings.cor_fundo, link_.settings.cor_frente);
    theme::Aplica_Cores(this, pickMode_->sampleLabel(), cores);
    // The panels' captions are read on the window's background too, hidden panels included.
    for (QGroupBox* g : findChildren<QGroupBox*>()) {
        QPalette p = g->palette();
        p.setColor(QPalette::WindowText, theme::toQColor(cores.cor_frente));
        g->setPalette(p);
    }
}

// ---- Choices ----------------------------------------------------------------------------------

int frmMassa::mode() const {
    // Gives 0 when no option is checked; modeObject maps 0 to nullptr.
    for (QRadioButton* o : optModo_)
        if (o->isChecked()) return o->property("mode").toInt();
    return 0;
}

void frmMassa::chooseMode(int m) {
    if (m == 4) {
        chooseLabelMode();
        return;
    }
    // Only the panel of m is shown. A mode without a panel hides them all.
    for (int i = 0; i < picLivre_.size(); ++i) picLivre_[i]->setVisible(kPanelModes[i] == m);
    // When chooseMode is called in code rather than from a toggle, this checks the matching
    // option. Its toggled signal calls chooseMode again, which now finds the option checked and
    // does not recurse further.
    for (QRadioButton* o : optModo_)
        if (o->property("mode").toInt() == m && !o->isChecked() && o->isEnabled())
            o->setChecked(true);
    lblTotal_->setText(QStringLiteral("0"));
}

void frmMassa::chooseLabelMode() {
    if (!link_.openLabels) return;
    QRadioButton* labels = nullptr;
    for (QRadioButton* o : optModo_)
        if (o->property("mode").toInt() == 4) labels = o;
    if (!labels) return;
    // Read before the label window opens, because this function uses it to restore the previous
    // mode afterwards.
    const int before = previousMode_;
    link_.openLabels();
    // The labels were this mode's whole work: the window comes back as it was, so that the
    // option can be chosen again.
    labels->setAutoExclusive(false);
    labels->setChecked(false);
    labels->setAutoExclusive(true);
    // 0 means no panel mode has been chosen yet, so the window goes back to showing no panel.
    if (before != 0) {
        chooseMode(before);
    } else {
        for (QWidget* p : picLivre_) p->hide();
    }
}

void frmMassa::keyPressEvent(QKeyEvent* event) {
    // F1 is consumed here and goes no further.
    if (event->key() == Qt::Key_F1) {
        event->accept();
        return;
    }
    // Escape would make QDialog close the window; during a run it is consumed, and reject also
    // refuses.
    if (event->key() == Qt::Key_Escape && running_) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmMassa::reject() {
    if (running_) return;  // the run ends first (Parar stops it)
    QDialog::reject();
}

// ---- Running ----------------------------------------------------------------------------------

void frmMassa::hideCounter() {
    // During a run the counter stays visible.
    if (!running_) fraAlterados_->hide();
}

void frmMassa::showCounter(qint64 value) {
    lblTotal_->setText(QString::number(value));
    // Repainted at once, because a run may not return to the event loop between two updates.
    lblTotal_->repaint();
}

void frmMassa::resetCounter() {
    lblTotal_->setText(QStringLiteral("0"));
    fraAlterados_->show();
    lblTotal_->repaint();
}

BatchObserver& frmMassa::observer() {
    return *observer_;
}

void frmMassa::beginRun() {
    running_ = true;
    // Cleared here so that a Parar left over from an earlier run does not stop this one at its
    // first check.
    cancel_ = false;
    lblTotal_->setText(QStringLiteral("0"));
    fraAlterados_->show();
    cmdParar_->setEnabled(true);
    cmdefetuar_->setEnabled(false);
    cmdVoltar_->setEnabled(false);
    fraModo_->setEnabled(false);
    for (QWidget* p : picLivre_) p->setEnabled(false);
    link_.ui.setBusy(true);
    lblTotal_->repaint();
}

void frmMassa::endRun() {
    running_ = false;
    cmdParar_->setEnabled(false);
    cmdefetuar_->setEnabled(true);
    cmdVoltar_->setEnabled(true);
    fraModo_->setEnabled(true);
    for (QWidget* p : picLivre_) p->setEnabled(true);
    link_.ui.setBusy(false);
}

// Returns true only when there was neither an error nor a cancel. An error takes precedence and is
// reported even if the run was also cancelled; "\r" separates the message's lines.
bool frmMassa::reportEnd(bool cancelled, const QString& error, qint64 counted) {
    if (!error.isEmpty()) {
        link_.ui.inform(
            QStringLiteral("Erro durante a operação: ") + error + QStringLiteral("\r") +
                QStringLiteral("O que foi feito antes do erro foi gravado. Efetuados: ") +
                QString::number(counted),
            QString(), ui::Icon::Exclamation);
        return false;
    }
    if (cancelled) {
        link_.ui.inform(QStringLiteral("Operação interrompida. Efetuados: ") +
                        QString::number(counted));
        return false;
    }
    return true;
}

void frmMassa::cmdefetuar() {
    if (running_) return;
    // With no option checked, or with the label option, modeObject gives nullptr and nothing runs.
    if (MassaMode* m = modeObject(mode())) m->efetuar();
}

}  // namespace batch
