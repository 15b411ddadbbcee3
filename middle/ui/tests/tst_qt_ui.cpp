// The real Ui: its boxes and dialogs are found on the screen by a timer and answered the way a
// person would, so what the program really shows is checked.
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "middle/ui/qt_ui.h"

using ui::Answer;
using ui::Buttons;
using ui::Icon;

// Registering the enums as metatypes lets QTest data columns and QFETCH carry them.
Q_DECLARE_METATYPE(ui::Buttons)
Q_DECLARE_METATYPE(ui::Answer)
Q_DECLARE_METATYPE(ui::Icon)

namespace {

// Waits, without blocking the box, for a modal window of type T and hands it to act once.
// Whatever is still open after a few seconds is rejected, so a test can fail but never hang.
template <typename T>
void whenShown(std::function<void(T*)> act) {
    // The timer has no parent and deletes itself when it stops, whether it found the window or
    // gave up. It polls every 10 ms, and 500 tries make about five seconds.
    auto* timer = new QTimer;
    // The count is held in a shared pointer because the lambda is not mutable and could not change
    // a captured int.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        // Only the topmost modal widget is examined, so T must be the window on top. qobject_cast
        // yields null for any other type.
        T* found = qobject_cast<T*>(QApplication::activeModalWidget());
        if (found && found->isVisible()) {
            timer->stop();
            timer->deleteLater();
            // The timer is stopped before act runs, so act runs once even if it spins the event
            // loop.
            act(found);
            return;
        }
        if (++(*tries) > 500) {
            timer->stop();
            timer->deleteLater();
            // If the topmost modal widget is not a QDialog, nothing is closed.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
        }
    });
    timer->start(10);
}

// What look() reads off a shown box, compared with the expected columns of each row.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
};

SeenBox look(QMessageBox* box) {
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.format = box->textFormat();
    // In the order they stand in the box.
    auto* row = box->findChild<QDialogButtonBox*>();
    // If no QDialogButtonBox child is found, the box's own button list is used.
    QList<QAbstractButton*> buttons = row ? row->buttons() : box->buttons();
    // Sorted by screen x, so the list follows what a person sees rather than the order of
    // creation, since Qt places buttons by role.
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    for (QAbstractButton* b : buttons) seen.buttons << b->text();
    // Stays empty when the box has no default button.
    if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
    return seen;
}

// Matches the exact text, '&' included, such as "&Sim". Returns null when no button carries that
// text.
QAbstractButton* buttonCalled(QMessageBox* box, const QString& text) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

class TestQtUi : public QObject {
    Q_OBJECT
  private slots:
    void messageBox_data();
    void messageBox();
    void messageBoxClosedWithEscape_data();
    void messageBoxClosedWithEscape();
    void inputBox();
    void limitedInputTakesNoMore();
    void secretInputHidesTyping();
    void saveDialogAddsDefaultExtension_data();
    void saveDialogAddsDefaultExtension();
    void openDialogCancelled();
    void colourDialog();
    void fontDialogCancelled();
    void pauseKeepsWindowsPainting();
    void busyPointerIsAState();
    void runModalRunsTheWindow();
};

// Each row gives the call's inputs, the caption to press and the expected Answer, then what the
// box should show. With an empty title, the expected title is the program's default, and each \r
// in the text is expected as \n.
void TestQtUi::messageBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Icon>("icon");
    QTest::addColumn<Answer>("defaultButton");
    QTest::addColumn<QString>("press");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QStringList>("shownButtons");
    QTest::addColumn<QString>("shownDefault");
    QTest::addColumn<int>("shownIcon");

    QTest::newRow("no title, line breaks")
        << QStringLiteral(
               "Este programa requer 800x600.\rA configuração atual não é "
               "apropriada.\r\rPartes importantes da tela podem não ficar visivel.")
        << QString() << Buttons::Ok << Icon::Exclamation << Answer::Ok << QStringLiteral("OK")
        << Answer::Ok << QStringLiteral("TELMORA")
        << QStringLiteral(
               "Este programa requer 800x600.\nA configuração atual não é "
               "apropriada.\n\nPartes importantes da tela podem não ficar visivel.")
        << QStringList{QStringLiteral("OK")} << QStringLiteral("OK") << int(QMessageBox::Warning);
    // Asks for the default Answer::No on a YesNo box, so "&Não" must be the default while "&Sim"
    // is pressed.
    QTest::newRow("question, default No, answered Yes")
        << QStringLiteral("Deseja salvar alterações dos dados ? ")
        << QStringLiteral("Telmora-DADOS ALTERADOS") << Buttons::YesNo << Icon::Question
        << Answer::No << QStringLiteral("&Sim") << Answer::Yes
        << QStringLiteral("Telmora-DADOS ALTERADOS")
        << QStringLiteral("Deseja salvar alterações dos dados ? ")
        << QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não")} << QStringLiteral("&Não")
        << int(QMessageBox::Question);
    QTest::newRow("three buttons, Cancel")
        << QStringLiteral("Salvar antes de sair?") << QString() << Buttons::YesNoCancel
        << Icon::Question << Answer::Yes << QStringLiteral("Cancelar") << Answer::Cancel
        << QStringLiteral("TELMORA") << QStringLiteral("Salvar antes de sair?")
        << QStringList{QStringLiteral("&Sim"), QStringLiteral("&Não"), QStringLiteral("Cancelar")}
        << QStringLiteral("&Sim") << int(QMessageBox::Question);
    // Markup and '&' must appear literally, and asking for Cancel as default makes "Cancelar" the
    // default.
    QTest::newRow("markup shown as typed")
        << QStringLiteral("Erro ao tentar abrir banco de dados <b>x</b> & y") << QString()
        << Buttons::OkCancel << Icon::Critical << Answer::Cancel << QStringLiteral("OK")
        << Answer::Ok << QStringLiteral("TELMORA")
        << QStringLiteral("Erro ao tentar abrir banco de dados <b>x</b> & y")
        << QStringList{QStringLiteral("OK"), QStringLiteral("Cancelar")}
        << QStringLiteral("Cancelar") << int(QMessageBox::Critical);
}

// seen and pressed are captured by reference and filled while message's exec runs. When no button
// has the press caption, the box is rejected and pressed stays false, so the QVERIFY below fails.
void TestQtUi::messageBox() {
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(Buttons, buttons);
    QFETCH(Icon, icon);
    QFETCH(Answer, defaultButton);
    QFETCH(QString, press);
    QFETCH(Answer, answer);

    SeenBox seen;
    bool pressed = false;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        seen = look(box);
        if (QAbstractButton* b = buttonCalled(box, press)) {
            pressed = true;
            QTest::mouseClick(b, Qt::LeftButton);
        } else {
            box->reject();
        }
    });
    ui::QtUi ui;
    QCOMPARE(ui.message(text, buttons, icon, title, defaultButton), answer);
    QVERIFY(pressed);
    QTEST(seen.title, "shownTitle");
    QTEST(seen.text, "shownText");
    QTEST(seen.buttons, "shownButtons");
    QTEST(seen.defaultButton, "shownDefault");
    QTEST(int(seen.icon), "shownIcon");
    QCOMPARE(seen.format, Qt::PlainText);
}

void TestQtUi::messageBoxClosedWithEscape_data() {
    QTest::addColumn<Buttons>("buttons");
    QTest::addColumn<Answer>("answer");
    QTest::newRow("OK") << Buttons::Ok << Answer::Ok;
    QTest::newRow("OK/Cancel") << Buttons::OkCancel << Answer::Cancel;
    // Esc never answers No: on a Yes/No box it stops instead.
    QTest::newRow("Yes/No") << Buttons::YesNo << Answer::Cancel;
    QTest::newRow("Yes/No/Cancel") << Buttons::YesNoCancel << Answer::Cancel;
}

void TestQtUi::messageBoxClosedWithEscape() {
    QFETCH(Buttons, buttons);
    QFETCH(Answer, answer);
    // Esc is sent to the box itself.
    whenShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    ui::QtUi ui;
    QCOMPARE(ui.message(QStringLiteral("Continuar?"), buttons, Icon::Question), answer);
    // Esc pressed on the focused button, as a person does, and the window closed instead.
    whenShown<QMessageBox>([](QMessageBox* box) {
        QWidget* focused = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(focused, Qt::Key_Escape);
    });
    // Asking for Yes as default changes which button has focus in this round. On boxes without
    // Yes, the first button becomes the default.
    QCOMPARE(
        ui.message(QStringLiteral("Continuar?"), buttons, Icon::Question, QString(), Answer::Yes),
        answer);
    // close() goes through closeEvent, the other path AnswerBox handles.
    whenShown<QMessageBox>([](QMessageBox* box) { box->close(); });
    QCOMPARE(ui.message(QStringLiteral("Continuar?"), buttons, Icon::Question), answer);
}

// 24 characters are typed against a limit of 20. "Aniversariantes de marco" keeps its first 20
// characters, "Aniversariantes de m".
void TestQtUi::limitedInputTakesNoMore() {
    int limit = 0;
    whenShown<QInputDialog>([&](QInputDialog* d) {
        auto* edit = d->findChild<QLineEdit*>();
        limit = edit->maxLength();
        QTest::keyClicks(edit, QStringLiteral("Aniversariantes de marco"));
        // Return accepts the dialog through its default OK button.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ui::QtUi ui;
    QCOMPARE(ui.limitedInput(QStringLiteral("Informe um nome para esta filtragem"), QString(),
                             QString(), 20),
             std::optional<QString>(QStringLiteral("Aniversariantes de m")));
    QCOMPARE(limit, 20);
    // A longer preset is cut too; a plain input box has no limit.
    whenShown<QInputDialog>([](QInputDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    QCOMPARE(ui.limitedInput(QStringLiteral("Nome"), QString(), QString(30, QLatin1Char('x')), 20),
             std::optional<QString>(QString(20, QLatin1Char('x'))));
    whenShown<QInputDialog>([](QInputDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    // input passes no limit, so the 30-character preset comes back whole.
    QCOMPARE(ui.input(QStringLiteral("Nome"), QString(), QString(30, QLatin1Char('x'))),
             std::optional<QString>(QString(30, QLatin1Char('x'))));
}

// setText followed by insert at the cursor's end gives "Clientes de março". The \r in the prompt
// is expected to reach the dialog as \n.
void TestQtUi::inputBox() {
    QString label;
    QString title;
    QString preset;
    whenShown<QInputDialog>([&](QInputDialog* d) {
        label = d->labelText();
        title = d->windowTitle();
        preset = d->textValue();
        auto* edit = d->findChild<QLineEdit*>();
        edit->setText(QStringLiteral("Clientes de mar"));
        edit->insert(QStringLiteral("ço"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    ui::QtUi ui;
    QCOMPARE(ui.input(QStringLiteral("Nome do filtro:\rsem acentos"), QString(),
                      QStringLiteral("Filtro1")),
             std::optional<QString>(QStringLiteral("Clientes de março")));
    QCOMPARE(label, QStringLiteral("Nome do filtro:\nsem acentos"));
    QCOMPARE(title, QStringLiteral("TELMORA"));
    QCOMPARE(preset, QStringLiteral("Filtro1"));

    // Esc rejects the dialog, so input returns nullopt.
    whenShown<QInputDialog>([](QInputDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QCOMPARE(ui.input(QStringLiteral("Nome do filtro:")), std::optional<QString>());
}

// The secret text comes back exactly as typed, spaces included. The given title is shown
// unchanged.
void TestQtUi::secretInputHidesTyping() {
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString title;
    whenShown<QInputDialog>([&](QInputDialog* d) {
        echo = d->findChild<QLineEdit*>()->echoMode();
        title = d->windowTitle();
        d->setTextValue(QStringLiteral(" s3nha "));
        d->accept();
    });
    ui::QtUi ui;
    QCOMPARE(ui.secretInput(QStringLiteral("Digite a senha"), QStringLiteral("Telmora")),
             std::optional<QString>(QStringLiteral(" s3nha ")));
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(title, QStringLiteral("Telmora"));
}

// A name without an extension gets ".dbk", while a name with its own extension keeps it.
void TestQtUi::saveDialogAddsDefaultExtension_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("no extension") << "agenda"
                                  << "agenda.dbk";
    QTest::newRow("own extension") << "agenda.bak"
                                   << "agenda.bak";
}

// fileNameEdit is the object name of the name field in Qt's widget-based file dialog. If it is
// missing, the QVERIFY returns from the lambda only, and the dialog is rejected after the timeout,
// so the result compare fails.
void TestQtUi::saveDialogAddsDefaultExtension() {
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    QStringList filters;
    QString title;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        filters = d->nameFilters();
        title = d->windowTitle();
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        static_cast<QDialog*>(d)->accept();  // as the Save button does
    });
    ui::QtUi ui;
    ui::FileRequest request;
    request.folder = dir.path();
    request.filter = QStringLiteral("Bancos de dados (*.dbk)|*.dbk|Todos|*.*");
    request.defaultExt = QStringLiteral("dbk");
    QCOMPARE(ui.saveFileName(request), dir.filePath(chosen));
    QCOMPARE(filters, (QStringList{QStringLiteral("Bancos de dados (*.dbk)"),
                                   QStringLiteral("Todos (*.*)")}));
    // The request has no title, so the save default "Salvar como" is expected.
    QCOMPARE(title, QStringLiteral("Salvar como"));
}

void TestQtUi::openDialogCancelled() {
    QString title;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        d->reject();
    });
    ui::QtUi ui;
    ui::FileRequest request;
    request.title = QStringLiteral("Abrir banco de dados");
    request.filter = QStringLiteral("*.dbk|*.dbk");
    // A cancelled open dialog gives an empty string, and the request's own title is shown as
    // given.
    QCOMPARE(ui.openFileName(request), QString());
    QCOMPARE(title, QStringLiteral("Abrir banco de dados"));
}

void TestQtUi::colourDialog() {
    whenShown<QColorDialog>([](QColorDialog* d) {
        d->setCurrentColor(QColor(32, 0, 159));
        d->accept();
    });
    ui::QtUi ui;
    // The accepted colour comes back unchanged, while a rejected dialog gives no value.
    QCOMPARE(ui.chooseColor(Qt::white), std::optional<QColor>(QColor(32, 0, 159)));
    whenShown<QColorDialog>([](QColorDialog* d) { d->reject(); });
    QVERIFY(!ui.chooseColor(Qt::white).has_value());
}

void TestQtUi::fontDialogCancelled() {
    whenShown<QFontDialog>([](QFontDialog* d) { d->reject(); });
    ui::QtUi ui;
    QVERIFY(!ui.chooseFont(QFont(QStringLiteral("Arial"), 10)).has_value());
}

namespace {
// Counts paint events so the test can see repaints happening during a pause.
class PaintCounter : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};
}  // namespace

void TestQtUi::pauseKeepsWindowsPainting() {
    PaintCounter w;
    w.resize(100, 40);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Flushes the paints from showing the window, so before counts only what precedes the update()
    // below.
    QCoreApplication::processEvents();
    const int before = w.paints;
    w.update();
    bool timerRan = false;
    QTimer::singleShot(5, [&timerRan] { timerRan = true; });
    ui::QtUi ui;
    // The 60 ms pause must deliver both the 5 ms timer and the queued paint, since neither is user
    // input.
    ui.pause(60);
    QVERIFY(timerRan);
    QVERIFY(w.paints > before);
}

// Two busy calls followed by one not-busy call leave no override cursor, and a further not-busy
// call changes nothing.
void TestQtUi::busyPointerIsAState() {
    ui::QtUi ui;
    QVERIFY(!QApplication::overrideCursor());
    ui.setBusy(true);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ui.setBusy(true);
    ui.setBusy(false);
    QVERIFY(!QApplication::overrideCursor());
    ui.setBusy(false);
    QVERIFY(!QApplication::overrideCursor());
}

void TestQtUi::runModalRunsTheWindow() {
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmGrupos"));
    bool wasModal = false;
    whenShown<QDialog>([&wasModal](QDialog* d) {
        wasModal = d->isModal();
        // done(7) ends exec with 7, which runModal must pass back unchanged.
        d->done(7);
    });
    ui::QtUi ui;
    QCOMPARE(ui.runModal(dialog), 7);
    QVERIFY(wasModal);
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include is required because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestQtUi)
#include "tst_qt_ui.moc"
