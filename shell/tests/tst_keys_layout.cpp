// The main window's own keys and layout: the shortcut page, the key table's rules on what is
// consumed and what passes through, move mode and dragging, and the caption mode.
#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolBar>

#include "people/masked_edit.h"
#include "shell/entrada_layout.h"
#include "shell/testkit/program_fixture.h"

using person_test::Row;
using person_test::Screen;

namespace {
QList<Row> fivePeople() {
    return {Row(1, QStringLiteral("ANA")), Row(2, QStringLiteral("BRUNO")),
            Row(3, QStringLiteral("CARLA")), Row(4, QStringLiteral("DAVI")),
            Row(5, QStringLiteral("EVA"))};
}
// Where every widget of the client area stands.
QHash<QString, QRect> geometries(QMainWindow* w) {
    QHash<QString, QRect> out;
    for (QWidget* c : w->centralWidget()->findChildren<QWidget*>())
        if (!c->objectName().isEmpty()) out.insert(c->objectName(), c->geometry());
    return out;
}
void toolbar(Screen& s, const char* key) {
    QAction* a = s.tool(key);
    QVERIFY2(a && a->isEnabled(), key);
    a->trigger();
}
}  // namespace

class TstKeysLayout : public QObject {
    Q_OBJECT

  private slots:
    void shortcutPageAsWritten() {
        Screen s(fivePeople());
        s.focus("txtNome");
        s.key(Qt::Key_F2, Qt::ShiftModifier);  // F2 acts with any modifier
        const QString page = s.box.tempFolder + QStringLiteral("/Teclas_de_Atalhos.htm");
        QFile expected(QStringLiteral(SHELL_TEST_DATA "/Teclas_de_Atalhos.htm"));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        QCOMPARE(Sandbox::readFile(page), expected.readAll());
        QCOMPARE(s.ui.openedUrls().size(), 1);
        // Written again, the file is replaced; the Help entry does the same.
        Sandbox::writeFile(page, "old");
        s.w->findChild<QAction*>(QStringLiteral("mnu_help_Atalhos"))->trigger();
        QCOMPARE(Sandbox::readFile(page).left(6), QByteArray("<html>"));
        QCOMPARE(s.ui.openedUrls().size(), 2);
    }

    // What each key does where the focus is, and whether the control still gets it.
    void keysPassOrAct() {
        Screen s(fivePeople());
        // Home in a text input moves the caret; in a masked date input it shows the first person.
        s.key(Qt::Key_End);
        QCOMPARE(s.text("txtNome"), QStringLiteral("EVA"));
        s.focus("txtNome");
        s.edit("txtNome")->setCursorPosition(2);
        s.key(Qt::Key_Home);
        QCOMPARE(s.edit("txtNome")->cursorPosition(), 0);
        QCOMPARE(s.text("txtNome"), QStringLiteral("EVA"));
        s.focus("txtNascimento");
        s.key(Qt::Key_Home);
        QCOMPARE(s.text("txtNome"), QStringLiteral("ANA"));
        // Down in the name input moves three people, in the observation it stays there.
        s.focus("txtNome");
        s.key(Qt::Key_Down);
        QCOMPARE(s.text("txtNome"), QStringLiteral("DAVI"));
        s.focus("txtDesc");
        s.key(Qt::Key_Down);
        QCOMPARE(s.text("txtNome"), QStringLiteral("DAVI"));
        // Delete in a text input deletes a character and asks nothing.
        s.focus("txtCidade");
        s.edit("txtCidade")->setText(QStringLiteral("AB"));
        s.edit("txtCidade")->setCursorPosition(0);
        s.key(Qt::Key_Delete);
        QCOMPARE(s.edit("txtCidade")->text(), QStringLiteral("B"));
        s.edit("txtCidade")->setText(QString());
        // Esc with tecla_esc off reaches the control; the window stays.
        s.key(Qt::Key_Escape);
        QVERIFY(s.w->isVisible());
        // Shift leaves F5-F12 and the Alt letters to the control: nothing is asked or shown.
        const auto before = s.ui.calls().size();
        s.key(Qt::Key_F9, Qt::ShiftModifier);
        s.key(Qt::Key_F12, Qt::ShiftModifier);
        QCOMPARE(s.ui.calls().size(), before);
    }

    void settingsByCtrlT() {
        Screen s(fivePeople());
        s.ui.expectModal([](QDialog& d) { return d.result(); }, QStringLiteral("frmParametros"));
        s.focus("txtNome");
        s.key(Qt::Key_T, Qt::ControlModifier);
        s.ui.verifyDone();
    }

    void moveModeDragsPanels() {
        Screen s(fivePeople());
        QWidget* panel = s.c("picTotal");
        QWidget* handle = panel->findChild<QWidget*>(QStringLiteral("picBolinha_4"));
        QVERIFY(!handle->isVisibleTo(s.w));
        QVERIFY(!s.tool("POSICAO")->isEnabled());
        const QPoint before = panel->pos();
        // Outside move mode a press on a panel does nothing special.
        QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseMove(panel, QPoint(40, 30));
        QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(panel->pos(), before);
        toolbar(s, "MOVERN");
        QVERIFY(handle->isVisibleTo(s.w));
        QVERIFY(s.tool("MOVER")->isVisible() && !s.tool("MOVERN")->isVisible());
        QVERIFY(s.tool("POSICAO")->isEnabled() && s.tool("CAPTION")->isEnabled());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3),
                          handle->mapToGlobal(QPointF(3, 3)), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &press);
        const QPointF to = handle->mapToGlobal(QPointF(3, 3)) + QPointF(-100, 50);
        QMouseEvent move(QEvent::MouseMove, QPointF(), to, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), to, Qt::LeftButton, {}, {});
        QApplication::sendEvent(handle, &release);
        QCOMPARE(panel->pos(), before + QPoint(-100, 50));
        toolbar(s, "POSICAO");
        QCOMPARE(panel->pos(), before);
        toolbar(s, "MOVER");
        QVERIFY(!handle->isVisibleTo(s.w));
        QVERIFY(!s.tool("POSICAO")->isEnabled());
    }

    // Alt+N and Alt+S act and leave the menus alone, so a second Alt key acts as well; Alt
    // pressed alone still takes the keyboard to the menus.
    void altKeysLeaveTheMenusAlone() {
        Screen s(fivePeople());
        s.screen().CmdNavegPri();
        s.focus("txtNome");
        QMenuBar* bar = s.w->menuBar();
        s.key(Qt::Key_N, Qt::AltModifier);
        QVERIFY(s.screen().isNew());
        QVERIFY(!bar->activeAction());
        QCOMPARE(QApplication::focusWidget(), s.c("txtNome"));
        s.type("txtNome", QStringLiteral("FABIO"));
        s.key(Qt::Key_S, Qt::AltModifier);
        QCOMPARE(s.stored(6, "nome").toString(), QStringLiteral("FABIO"));
        QVERIFY(!bar->activeAction());
        QCOMPARE(QApplication::focusWidget(), s.c("txtNome"));
        s.key(Qt::Key_Alt);
        QVERIFY(bar->activeAction());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(bar));
        QVERIFY(s.ui.failures().isEmpty());
    }

    void captionModeTogglesBack() {
        Screen s(fivePeople());
        const auto design = geometries(s.w);
        toolbar(s, "MOVERN");
        toolbar(s, "CAPTION");
        const auto above = geometries(s.w);
        QVERIFY(above != design);
        // Titles stand exactly above their inputs, one pixel between.
        QCOMPARE(s.c("lblNome")->geometry().bottom() + 2, s.c("txtNome")->y());
        QCOMPARE(s.c("lblNome")->x(), s.c("txtNome")->x());
        toolbar(s, "CAPTION");
        QCOMPARE(geometries(s.w), design);
        // POSICAO after one switch brings everything back as well.
        toolbar(s, "CAPTION");
        toolbar(s, "POSICAO");
        QCOMPARE(geometries(s.w), design);
        QVERIFY(!s.w->context().settings.caption_sobre);
    }

    // The key table's rule on what it consumes: a key it uses never reaches the focused
    // control, one it does not use (another modifier, a condition not met) reaches it as usual.
    void keyConsumedOrPassed_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("question");  // a question the key asks, answered No
        const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  alt = Qt::AltModifier;
        const QString input = QStringLiteral("txtCidade"), button = QStringLiteral("cmdNovo");
        struct R {
            const char* name;
            int key, mods;
            QString focus;
            bool consumed;
            const char* question;
        };
        const R rows[] = {
            {"F1 on an input", Qt::Key_F1, none, input, true, ""},
            {"Shift+F1 acts too", Qt::Key_F1, shift, input, true, ""},
            {"Shift+F2 acts too", Qt::Key_F2, shift, button, true, ""},
            {"Shift+F3 acts too", Qt::Key_F3, shift, input, true, ""},
            {"Esc with tecla_esc off", Qt::Key_Escape, none, input, false, ""},
            {"Delete in a text input", Qt::Key_Delete, none, input, false, ""},
            {"Delete on a button asks", Qt::Key_Delete, none, button, true, "excluir"},
            {"Shift+Delete on a button asks", Qt::Key_Delete, shift, button, true, "excluir"},
            {"F9", Qt::Key_F9, none, input, true, ""},
            {"Shift+F9 passes", Qt::Key_F9, shift, input, false, ""},
            {"F11 with no address is still used", Qt::Key_F11, none, input, true, ""},
            {"Shift+F11 passes", Qt::Key_F11, shift, input, false, ""},
            {"Shift+F10 passes", Qt::Key_F10, shift, input, false, ""},
            {"Alt+Q passes to the menus", Qt::Key_Q, alt, input, false, ""},
            {"Alt+S", Qt::Key_S, alt, button, true, ""},
            {"Ctrl+G", Qt::Key_G, ctrl, input, true, ""},
            {"Page Down in an input", Qt::Key_PageDown, none, input, true, ""},
            {"Shift+Page Down passes", Qt::Key_PageDown, shift, input, false, ""},
            {"Home in a text input passes", Qt::Key_Home, none, input, false, ""},
            {"Home on a button", Qt::Key_Home, none, button, true, ""},
            {"Down on a button", Qt::Key_Down, none, button, true, ""},
            {"Ctrl+Down is the photo key", Qt::Key_Down, ctrl, input, true, ""},
        };
        for (const R& r : rows)
            QTest::newRow(r.name) << r.key << r.mods << r.focus << r.consumed
                                  << QString::fromUtf8(r.question);
    }
    void keyConsumedOrPassed() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(bool, consumed);
        QFETCH(QString, question);
        Screen s(fivePeople());
        // What reaches the control itself, after the window's filter.
        struct Recorder : QObject {
            int key = 0;
            int seen = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key)
                    ++seen;
                return false;
            }
        } recorder;
        recorder.key = key;
        QWidget* target = s.c(focus.toLatin1().constData());
        target->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        target->installEventFilter(&recorder);
        if (!question.isEmpty()) s.ui.expectMessage(question, ui::Answer::No);
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        target->removeEventFilter(&recorder);
        QCOMPARE(recorder.seen == 0, consumed);
        s.ui.verifyDone();
    }
};

QTEST_MAIN(TstKeysLayout)
#include "tst_keys_layout.moc"
