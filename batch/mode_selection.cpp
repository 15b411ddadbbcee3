/*
 * Runs one of five operations over every person in the current filtering: leave a group, leave one
 * and enter another, enter a group, delete everybody, or add an occurrence to everybody. build
 * makes the options, the two group combos and the occurrence frame, which is shown only while
 * option 5 is checked. load fills the combos from the database and the frame's group list. efetuar
 * checks the inputs each operation needs, turns the selection into person numbers and hands them
 * to the matching engine call between the frame's beginRun and endRun.
 */
#include "batch/mode_selection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "batch/batch_engine.h"
#include "batch/frm_massa.h"
#include "batch/window_data.h"
#include "db/chunked.h"
#include "db/recordset.h"
#include "ground/text_rules/text_rules.h"
#include "middle/ui/ui.h"

namespace batch {

using namespace massa;

QWidget* SelectionMode::build(QWidget* window) {
    auto* p = new QGroupBox(
        QStringLiteral("Escolha uma Operação a ser efetuada sobre a filtragem atual:"), window);
    auto* v = new QVBoxLayout(p);
    const char* captions[] = {
        "&1-Sair do Grupo Atual.", "&2-Sair do Grupo Atual e entrar no Outro Grupo.",
        "&3-Entrar no Outro Grupo", "&4-Excluir todas as pessoas da filtragem atual.",
        "&5-Incluir ocorrência para todas as pessoas da filtragem atual."};
    // The option's index in opt1_ is the operation number that efetuar switches on, from 0 to 4.
    for (int i = 0; i < 5; ++i) {
        QRadioButton* o =
            option(p, QStringLiteral("opt1_%1").arg(i), QString::fromUtf8(captions[i]));
        opt1_ << o;
        v->addWidget(o);
        QObject::connect(o, &QRadioButton::toggled, receiver(), [this] {
            frame_.hideCounter();
            // opt1_[4] is read while the loop is still filling opt1_. That works because toggled
            // fires only after build, when all five buttons exist.
            fraOcorrencias_->setVisible(opt1_[4]->isChecked());
        });
    }
    auto* grid = new QGridLayout;
    cmbGrupoAtual_ = new QComboBox(p);
    cmbGrupoAtual_->setObjectName(QStringLiteral("cmbGrupoAtual"));
    cmbOutroGrupo_ = new QComboBox(p);
    cmbOutroGrupo_->setObjectName(QStringLiteral("cmbOutroGrupo"));
    grid->addWidget(buddyLabel(QStringLiteral("Grupo Atual"), cmbGrupoAtual_, p), 0, 0);
    grid->addWidget(cmbGrupoAtual_, 0, 1);
    grid->addWidget(buddyLabel(QStringLiteral("Outro Grupo"), cmbOutroGrupo_, p), 1, 0);
    grid->addWidget(cmbOutroGrupo_, 1, 1);
    v->addLayout(grid);
    for (QComboBox* c : {cmbGrupoAtual_, cmbOutroGrupo_})
        QObject::connect(c, &QComboBox::currentIndexChanged, receiver(),
                         [this] { frame_.hideCounter(); });

    fraOcorrencias_ = new QGroupBox(QStringLiteral("Ocorrências"), p);
    fraOcorrencias_->setObjectName(QStringLiteral("fraOcorrencias"));
    auto* og = new QGridLayout(fraOcorrencias_);
    cmbTipoOcorrencia_ = new QComboBox(fraOcorrencias_);
    cmbTipoOcorrencia_->setObjectName(QStringLiteral("cmbTipoOcorrencia"));
    txtDtOcorr_ = new QLineEdit(fraOcorrencias_);
    txtDtOcorr_->setObjectName(QStringLiteral("txtDtOcorr"));
    // The blank character is a space, so an untouched field's displayText is the mask's slashes
    // with spaces; efetuar compares that against kEmptyDate.
    txtDtOcorr_->setInputMask(QStringLiteral("99/99/9999; "));
    txtOcorr_ = new QLineEdit(fraOcorrencias_);
    txtOcorr_->setObjectName(QStringLiteral("txtOcorr"));
    txtOcorr_->setMaxLength(255);
    og->addWidget(buddyLabel(QStringLiteral("Tipo:"), cmbTipoOcorrencia_, fraOcorrencias_), 0, 0);
    og->addWidget(cmbTipoOcorrencia_, 0, 1);
    og->addWidget(buddyLabel(QStringLiteral("Data:"), txtDtOcorr_, fraOcorrencias_), 1, 0);
    og->addWidget(txtDtOcorr_, 1, 1);
    og->addWidget(buddyLabel(QStringLiteral("Descrição:"), txtOcorr_, fraOcorrencias_), 2, 0);
    og->addWidget(txtOcorr_, 2, 1);
    fraOcorrencias_->hide();
    v->addWidget(fraOcorrencias_);
    v->addStretch(1);
    return p;
}

void SelectionMode::load() {
    if (db::Database* d = link().connection.database()) {
        try {
            for (const db::ChooserItem& t : occurrenceTypesInUse(*d))
                cmbTipoOcorrencia_->addItem(t.text, t.data);
        } catch (const db::Error& e) {
            link().ui.inform(QStringLiteral("Erro ao ler os tipos de ocorrência: ") +
                             e.description());
        }
    }
    // With no type chosen, currentIndex stays -1, which efetuar refuses for the occurrence
    // operation.
    cmbTipoOcorrencia_->setCurrentIndex(-1);

    // An empty first item in both combos makes index 0 mean "no group", so efetuar checks
    // currentIndex() <= 0.
    for (QComboBox* c : {cmbGrupoAtual_, cmbOutroGrupo_}) c->addItem(QString());
    for (const db::ChooserItem& g : link().groups) {
        cmbGrupoAtual_->addItem(g.text, g.data);
        cmbOutroGrupo_->addItem(g.text, g.data);
    }
    // Only the current-group combo gets this last item, whose data is kAllGroups, so leaving can
    // apply to every group a person is in, while entering always names one group.
    cmbGrupoAtual_->addItem(QStringLiteral("TODOS em que estiver"), kAllGroups);
    for (QComboBox* c : {cmbGrupoAtual_, cmbOutroGrupo_}) c->setCurrentIndex(-1);
    txtDtOcorr_->setText(link().ui.today().toString(QStringLiteral("dd/MM/yyyy")));
}

void SelectionMode::efetuar() {
    MassaLink& l = link();
    const int op = chosen(opt1_);
    if (op < 0) {
        l.ui.inform(QStringLiteral("Escolha uma operação a efetuar."));
        return;
    }
    // Operations 0 and 1 need the current group, and operations 1 and 2 need the other group;
    // operation 1 needs both.
    if ((op == 0 || op == 1) && cmbGrupoAtual_->currentIndex() <= 0) {
        l.ui.inform(QStringLiteral("Informe o grupo Atual."));
        return;
    }
    if ((op == 1 || op == 2) && cmbOutroGrupo_->currentIndex() <= 0) {
        l.ui.inform(QStringLiteral("Informe o Outro Grupo para efetuar a operção escolhida."));
        return;
    }
    NewOccurrence occurrence;
    if (op == 4) {
        QString date = txtDtOcorr_->displayText();
        if (cmbTipoOcorrencia_->currentIndex() < 0 ||
            date == QLatin1String(text_rules::kEmptyDate)) {
            l.ui.inform(QStringLiteral("Informar o tipo de ocorrência e a data."));
            return;
        }
        if (!text_rules::Data_Valida(date)) {
            l.ui.inform(QStringLiteral("Data ocorrência inválida"));
            return;
        }
        // Writes the checked text back into the field, so the field keeps the date that was
        // validated.
        txtDtOcorr_->setText(date);
        occurrence.type = cmbTipoOcorrencia_->currentData().toInt();
        occurrence.date = text_rules::dateFromText(date);
        occurrence.text = txtOcorr_->text();
    }
    db::Database* d = l.connection.database();
    db::Recordset* selection = l.selection.recordset();
    if (!d) return;
    if (op == 3) {
        const int count = selection ? selection->recordCount() : 0;
        // The question shows the selection's count, and the default answer is No. When the count
        // is 0, nothing runs after the question.
        if (!l.ui.ask(QStringLiteral("Tem certeza que quer excluir ") + QString::number(count) +
                          QStringLiteral(" pessoas ?"),
                      QStringLiteral("    ") + kTitle, ui::Answer::No))
            return;
        // Returning here skips beginRun, so no counter or end report appears for an empty
        // deletion.
        if (count == 0) return;
    }

    frame_.beginRun();
    RunResult r;
    bool photos = false;
    try {
        // With no records, r stays default-constructed and the frame still reports the end of a
        // run.
        if (selection && selection->recordCount() > 0) {
            db::NumberList list(*d, *selection);
            const Numbers people = Numbers::of(list);
            const int current = groupOf(cmbGrupoAtual_), other = groupOf(cmbOutroGrupo_);
            BatchObserver* observer = &frame_.observer();
            switch (op) {
                case 0:
                    r = leaveGroup(*d, people, current, observer);
                    break;
                case 1:
                    r = leaveAndEnter(*d, people, current, other, observer);
                    break;
                case 2:
                    r = enterGroup(*d, people, other, observer);
                    break;
                case 3:
                    // Deleting also gets the images folder, so the people's photo files can be
                    // found, and works in chunks of kPeopleChunk people.
                    r = deletePeople(*d, people, l.imagesFolder, observer, kPeopleChunk, &photos);
                    break;
                default:
                    r = addOccurrence(*d, people, occurrence, observer);
                    break;
            }
        }
    } catch (const db::Error& e) {
        r.error = e.description();
    }
    frame_.showCounter(r.counted);
    // After a deletion the selection is requeried, so it no longer lists the deleted people.
    if (op == 3) l.selection.requery();
    if (l.Verif_tot_reg) l.Verif_tot_reg();
    if (l.reloadShownPerson) l.reloadShownPerson();
    frame_.endRun();
    frame_.reportEnd(r.cancelled, r.error, r.counted);
}

}  // namespace batch
