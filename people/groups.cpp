// Joining and leaving groups, the group keys F5 to F8 and the quick mark of a person.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "db/engine.h"
#include "ground/settings/settings.h"
#include "middle/ui/ui.h"
#include "people/person_screen.h"

namespace people {

int PersonScreen::Posicao_Grupo(const QComboBox* list, int group) {
    for (int i = 0; list && i < list->count(); ++i)
        if (list->itemData(i).toInt() == group) return i;
    return -1;
}

int PersonScreen::Posicao_Grupo(const QListWidget* list, int group) {
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == group) return i;
    return -1;
}

void PersonScreen::cmdGrupoEntrar() {
    QComboBox* cmb = w_.cmbGrupos;
    QListWidget* lst = w_.lstGrupos;
    if (cmb->currentIndex() < 0) return;
    const int group = cmb->currentData().toInt();
    if (Posicao_Grupo(lst, group) >= 0) return;  // never twice in one group
    auto* item = new QListWidgetItem(cmb->currentText(), lst);
    item->setData(Qt::UserRole, group);
    // A saved person joins at once; a new one when it is saved.
    const QString number = w_.lblNseq->text();
    if (number.isEmpty() || !connection_.database()) return;
    guarded([&] { engine_.joinGroup(number.toLongLong(), group); });
}

void PersonScreen::cmdGrupoSair() {
    QListWidget* lst = w_.lstGrupos;
    if (lst->currentRow() < 0) return;
    const int row = lst->currentRow();
    const int group = lst->item(row)->data(Qt::UserRole).toInt();
    const QString number = w_.lblNseq->text();
    if (!number.isEmpty() && connection_.database()) {
        bool done = false;
        guarded([&] {
            engine_.leaveGroup(number.toLongLong(), group);
            done = true;
        });
        if (!done) return;  // the list keeps showing what the database holds
    }
    delete lst->takeItem(row);
}

void PersonScreen::groupKey(int index, bool leave) {
    if (index < 0 || index >= int(settings_.FKey.size())) return;
    const int group = settings_.FKey[size_t(index)];
    // The keys do what the buttons do, and nothing where the buttons cannot be used (no person
    // shown, read-only mode).
    if (!leave) {
        QComboBox* cmb = w_.cmbGrupos;
        if (!w_.cmdGrupoEntrar->isEnabled()) return;
        const int i = Posicao_Grupo(cmb, group);
        if (i < 0) return;
        cmb->setCurrentIndex(i);
        cmdGrupoEntrar();
    } else {
        QListWidget* lst = w_.lstGrupos;
        if (!w_.cmdGrupoSair->isEnabled()) return;
        const int i = Posicao_Grupo(lst, group);
        if (i < 0) return;
        lst->setCurrentRow(i);
        cmdGrupoSair();
    }
}

void PersonScreen::Marcar_Desmarcar_Este() {
    if (!host_.Verifica_Alteracoes()) return;
    QPushButton* gravar = w_.cmdGravar;
    QCheckBox* chk = w_.chkSel;
    const bool changed = gravar->isEnabled();
    const bool marked = !chk->isChecked();
    chk->setChecked(!chk->isChecked());
    gravar->setEnabled(changed);  // the mark by program is no edit of the person
    const QString number = w_.lblNseq->text();
    if (number.isEmpty() || !connection_.database()) return;  // a new person: written on save
    guarded([&] {
        engine_.setMark(selection_.recordset(), selection_.hasCurrentRow(), number.toLongLong(),
                        marked);
    });
}

}  // namespace people
