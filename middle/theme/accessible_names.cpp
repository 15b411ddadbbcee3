/*
 * Gives every QComboBox an accessible interface of its own, through a factory that
 * installAccessibleNames registers with QAccessible once. The name is the chooser's accessible
 * name, else the caption of the label whose buddy it is (buddyCaption, with the shortcut "&"
 * removed by withoutShortcutMark), else its current value. The value is reported separately. The
 * popup's view and, for an editable chooser, its line edit are its children, and both the
 * show-menu and press actions open the popup.
 */
#include "middle/theme/accessible_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace theme {

QString withoutShortcutMark(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // A doubled "&" yields one "&" and skips its partner; a lone one is dropped, even at
            // the end: "Save && &Quit" gives "Save & Quit".
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

namespace {

class NamedChooser : public QAccessibleWidget {
  public:
    explicit NamedChooser(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            QString name = widget()->accessibleName();
            if (name.isEmpty()) name = buddyCaption(widget());
            // Last resort: a chooser with neither a name nor a label is at least heard by its
            // item.
            return name.isEmpty() ? value() : name;
        }
        if (t == QAccessible::Value) return value();
        return QAccessibleWidget::text(t);
    }

    // Its list (shown when it drops down) and, when it takes typing, its input.
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && box()->view())
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // Compares underlying objects, so it matches what child() hands out: the view at 0, the
        // line edit at 1.
        if (child->object() == box()->view()) return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit()) return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

  private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    QString value() const {
        return box()->lineEdit() ? box()->lineEdit()->text() : box()->currentText();
    }
};

QAccessibleInterface* chooserFactory(const QString& className, QObject* object) {
    // isWidgetType guards the static_cast; any other class, or a non-widget, gets nullptr.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new NamedChooser(static_cast<QComboBox*>(object));
    return nullptr;
}

}  // namespace

QString buddyCaption(const QWidget* control) {
    if (!control) return {};
    // Searches the whole window, not just the parent. The first label naming the control with a
    // non-empty caption wins, so a label with an empty caption does not hide a later one.
    for (const QLabel* label : control->window()->findChildren<QLabel*>())
        if (label->buddy() == control) {
            const QString text = withoutShortcutMark(label->text()).trimmed();
            if (!text.isEmpty()) return text;
        }
    return {};
}

void installAccessibleNames() {
    // A function-local flag: repeat calls return at once, so the factory is registered only once.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(chooserFactory);
}

}  // namespace theme
