#pragma once
// Drives a reference editor opened from the main window's menu, through the scripted seam.
#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "shell/testkit/program_fixture.h"

namespace reference_test {

// The editor as the test sees it while it is open.
struct Editor {
    QDialog& d;
    template <typename T = QWidget>
    T* c(const char* name) const {
        T* found = d.findChild<T*>(QString::fromLatin1(name));
        if (!found) qFatal("no control %s", name);
        return found;
    }
    QListWidget* list() const { return d.findChild<QListWidget*>(); }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i) out << list()->item(i)->text();
        return out;
    }
    int row(const QString& line) const {
        const QStringList l = lines();
        return int(l.indexOf(line));
    }
    void select(const QString& line) const {
        const int r = row(line);
        if (r < 0) qFatal("no line %s", qPrintable(line));
        list()->setCurrentRow(r);
    }
    void type(const QString& name) const { c<QLineEdit>("txtgr")->setText(name); }
    // Presses a button; pressing a disabled one is a fault of the test (it would do nothing).
    void click(const char* name) const {
        auto* b = c<QPushButton>(name);
        if (QTest::qVerify(b->isEnabled(), "isEnabled()", name, __FILE__, __LINE__)) b->click();
    }
    QString name() const { return c<QLineEdit>("txtgr")->text(); }
    bool saveEnabled() const { return c<QPushButton>("cmdGravar")->isEnabled(); }
};

// Opens the editor of menu entry menu, runs work on it and closes it with its back button.
inline void openEditor(person_test::Screen& s, const char* menu, const char* window,
                       const std::function<void(Editor&)>& work) {
    s.ui.expectModal(
        [&](QDialog& d) {
            Editor e{d};
            work(e);
            if (d.isVisible()) e.click("cmdVoltar");
            return int(d.result());
        },
        QString::fromLatin1(window));
    s.w->findChild<QAction*>(QString::fromLatin1(menu))->trigger();
}

inline QStringList chooser(person_test::Screen& s, const char* name) {
    QStringList out;
    auto* c = s.c<QComboBox>(name);
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace reference_test
