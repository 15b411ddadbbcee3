/*
 * Small builders shared by the mode panels: radio options given an object name, options whose
 * caption wraps in a row of their own, labels bound to a buddy widget, and two readers, one for
 * the checked option and one for the group a chooser points at.
 */
#include "batch/massa_mode.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "middle/theme/wrapped_caption.h"

namespace batch::massa {

QRadioButton* option(QWidget* parent, const QString& name, const QString& caption) {
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(name);
    return o;
}

// The option gets no text of its own; callers add o->parentWidget(), the row holding it and its
// caption, to their layouts.
QRadioButton* wrappedOption(QWidget* parent, const QString& name, const QString& caption) {
    auto* o = new QRadioButton(parent);
    o->setObjectName(name);
    theme::wrapCaption(o, caption, parent);
    return o;
}

QLabel* buddyLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    return l;
}

int chosen(const QList<QRadioButton*>& options) {
    for (int i = 0; i < options.size(); ++i)
        if (options[i]->isChecked()) return i;
    return -1;
}

int groupOf(const QComboBox* c) {
    // Entry 0 is the blank one, so index 0 or -1 gives 0; any other entry gives its data, e.g.
    // data 7 gives group 7.
    if (!c || c->currentIndex() <= 0) return 0;
    return c->currentData().toInt();
}

}  // namespace batch::massa
