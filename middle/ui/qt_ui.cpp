/*
 * Implements the Ui interface with real Qt widgets: message boxes, text inputs, file, font, colour
 * and printer dialogs, desktop calls, the clock, pauses and the busy pointer. Every box and dialog
 * is parented through owner(), which falls back from the window that was set, to the active modal
 * widget, to the active window. message builds each box from ButtonChoice entries with Portuguese
 * captions and maps the clicked button back to an Answer. AnswerBox lets Esc end a box that has no
 * button for the escape answer. The three text inputs share askText, and both file dialogs share
 * runFileDialog.
 */
#include "middle/ui/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <vector>

namespace ui {

namespace {

// One button of a box: the Answer it returns, the standard Qt button it is made from, and the
// caption that replaces Qt's own text.
struct ButtonChoice {
    Answer answer;
    QMessageBox::StandardButton standard;
    const char* caption;
};

// The buttons of each kind of box, in the order message adds them. The final return gives a lone
// OK for any Buttons value outside the switch, so the list is never empty.
std::vector<ButtonChoice> buttonsOf(Buttons buttons) {
    const ButtonChoice ok{Answer::Ok, QMessageBox::Ok, "OK"};
    const ButtonChoice cancel{Answer::Cancel, QMessageBox::Cancel, "Cancelar"};
    const ButtonChoice yes{Answer::Yes, QMessageBox::Yes, "&Sim"};
    const ButtonChoice no{Answer::No, QMessageBox::No, "&Não"};
    switch (buttons) {
        case Buttons::Ok:
            return {ok};
        case Buttons::OkCancel:
            return {ok, cancel};
        case Buttons::YesNo:
            return {yes, no};
        case Buttons::YesNoCancel:
            return {yes, no, cancel};
    }
    return {ok};
}

// Exclamation becomes Qt's Warning icon, and any value outside the switch shows no icon.
QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
        case Icon::None:
            return QMessageBox::NoIcon;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The answer a box gives when it is closed without a button (Esc, or its window closed): OK on
// an OK box, Cancel on every other. A Yes/No box has no Cancel button, yet Esc is not No there:
// "No" often throws typed data away, and Esc means "not now".
Answer escapeAnswer(Buttons buttons) {
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

// A message box whose Esc and close may answer with no button at all. QMessageBox on its own
// would take the No button as the way out of a Yes/No box.
class AnswerBox : public QMessageBox {
  public:
    using QMessageBox::QMessageBox;
    // Set by message when no button matches the escape answer, which happens only on a Yes/No box.
    // Esc and closing then end the box with no button counted as pressed.
    bool escapeWithoutButton = false;

  protected:
    // QKeySequence::Cancel matches Esc. Rejecting here keeps QMessageBox from picking a button to
    // stand for the key.
    void keyPressEvent(QKeyEvent* event) override {
        if (escapeWithoutButton && event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // With the flag set, only QDialog's close handling runs, skipping QMessageBox's, so closing
    // the window also leaves no button pressed.
    void closeEvent(QCloseEvent* event) override {
        if (escapeWithoutButton) {
            QDialog::closeEvent(event);
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

void portugueseLabels(QFileDialog& dialog, bool save) {
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Examinar:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nome do arquivo:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    dialog.setLabelText(QFileDialog::Accept,
                        save ? QStringLiteral("Salvar") : QStringLiteral("Abrir"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
}

// Returns the chosen path, or an empty string on cancel. Saving accepts any name, while opening
// accepts only an existing file. Leading dots are stripped from defaultExt, so ".dbk" and "dbk"
// both give the suffix "dbk", and an empty extension sets no suffix. Without a title, "Salvar
// como" or "Abrir" is used.
QString runFileDialog(QWidget* owner, const FileRequest& request, bool save) {
    const QString title = !request.title.isEmpty()
                              ? request.title
                              : (save ? QStringLiteral("Salvar como") : QStringLiteral("Abrir"));
    QFileDialog dialog(owner, title, request.folder, qtNameFilter(request.filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString ext = request.defaultExt;
    while (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);
    portugueseLabels(dialog, save);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted) return QString();
    // Only the first selected file counts; value(0) gives an empty string if the list is empty.
    const QString chosen = dialog.selectedFiles().value(0);
    // The desktop's own dialog may ignore the default suffix; the rule is ours, so apply it here.
    return save ? withDefaultExtension(chosen, ext) : chosen;
}

}  // namespace

QtUi::QtUi(QWidget* owner) : owner_(owner) {}

// owner_ is a QPointer, so it reads as null once that window is destroyed and the fallbacks take
// over. The active modal widget comes first so a box opened from a dialog belongs to that dialog.
// The last fallback, the active window, may itself be null.
QWidget* QtUi::owner() const {
    if (owner_) return owner_;
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

// If defaultButton is not among the box's buttons, the first button added becomes the default. For
// example, YesNo with the default Answer::Ok makes "&Sim" the default.
Answer QtUi::message(const QString& text, Buttons buttons, Icon icon, const QString& title,
                     Answer defaultButton) {
    AnswerBox box(owner());
    box.setWindowTitle(shownTitle(title));
    // Names and addresses may hold "<" or "&": never read a message as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText(text));
    box.setIcon(qtIcon(icon));

    const std::vector<ButtonChoice> choices = buttonsOf(buttons);
    std::vector<std::pair<QAbstractButton*, Answer>> made;
    QPushButton* chosenDefault = nullptr;
    QPushButton* escape = nullptr;
    // Ok on an OK box, which matches its OK button. Cancel otherwise, which matches a button on
    // OkCancel and YesNoCancel but none on YesNo, leaving escape null.
    const Answer escapeWith = escapeAnswer(buttons);
    for (const ButtonChoice& choice : choices) {
        QPushButton* button = box.addButton(choice.standard);
        button->setText(QString::fromUtf8(choice.caption));
        made.emplace_back(button, choice.answer);
        if (choice.answer == defaultButton) chosenDefault = button;
        if (choice.answer == escapeWith) escape = button;
    }
    // made[0] always exists because buttonsOf never returns an empty list.
    box.setDefaultButton(chosenDefault ? chosenDefault : static_cast<QPushButton*>(made[0].first));
    box.setEscapeButton(escape);
    // Must be set before exec, since the key and close handlers read it while the box runs.
    box.escapeWithoutButton = escape == nullptr;
    box.exec();

    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, answer] : made)
        if (button == clicked) return answer;
    // Reached only when no listed button was clicked, that is, Esc or close on a box without an
    // escape button. The result is Cancel for YesNo.
    return escapeWith;
}

// Shared by the three text inputs. A maxLength of 0 or less sets no limit. The limit is set before
// the preset text, so a longer preset is cut: 30 characters with a limit of 20 come back as 20.
// Returns nullopt on cancel, otherwise the text, even when it is empty.
std::optional<QString> QtUi::askText(const QString& prompt, const QString& title,
                                     const QString& initial, bool secret, int maxLength) {
    QInputDialog dialog(owner());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(shownTitle(title));
    dialog.setLabelText(shownText(prompt));
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    if (maxLength > 0)
        if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(maxLength);
    dialog.setTextValue(initial);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> QtUi::input(const QString& prompt, const QString& title,
                                   const QString& initial) {
    return askText(prompt, title, initial, false);
}

std::optional<QString> QtUi::limitedInput(const QString& prompt, const QString& title,
                                          const QString& initial, int maxLength) {
    return askText(prompt, title, initial, false, maxLength);
}

std::optional<QString> QtUi::secretInput(const QString& prompt, const QString& title) {
    return askText(prompt, title, QString(), true);
}

QString QtUi::openFileName(const FileRequest& request) {
    return runFileDialog(owner(), request, false);
}

QString QtUi::saveFileName(const FileRequest& request) {
    return runFileDialog(owner(), request, true);
}

std::optional<QFont> QtUi::chooseFont(const QFont& initial) {
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, initial, owner(), QStringLiteral("Fonte"));
    // ok stays false when the font dialog is cancelled.
    if (!ok) return std::nullopt;
    return font;
}

std::optional<QColor> QtUi::chooseColor(const QColor& initial) {
    const QColor color = QColorDialog::getColor(initial, owner(), QStringLiteral("Cor"));
    // QColorDialog::getColor returns an invalid colour on cancel, which becomes nullopt.
    if (!color.isValid()) return std::nullopt;
    return color;
}

bool QtUi::choosePrinter(QPrinter& printer, QWidget* parent) {
    // An explicit parent takes precedence over owner().
    QPrintDialog dialog(&printer, parent ? parent : owner());
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    return dialog.exec() == QDialog::Accepted;
}

void QtUi::openUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool QtUi::startProgram(const QString& program, const QStringList& arguments,
                        const QString& workingFolder) {
    // The program runs detached from this process. The result is only whether it could be started.
    return QProcess::startDetached(program, arguments, workingFolder);
}

QDateTime QtUi::now() {
    return QDateTime::currentDateTime();
}

void QtUi::pause(int ms) {
    // Without an application object there is no event loop, so the thread sleeps. A zero or
    // negative ms then returns at once.
    if (!QCoreApplication::instance()) {
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    // Windows keep repainting while we wait; clicks and keys wait until the pause is over.
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    // Both live on the stack. exec returns when the single-shot timer fires, and PreciseTimer
    // keeps the wait close to ms. Timers and paints still run inside the loop.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QSize QtUi::screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, the result is an invalid QSize.
    return screen ? screen->size() : QSize();
}

void QtUi::beep() {
    QApplication::beep();
}

void QtUi::setBusy(bool busy) {
    // An on/off state like the mouse pointer itself, not a stack: two "on" and one "off" leave
    // the normal pointer.
    if (busy == busy_) return;
    busy_ = busy;
    // Because of the busy_ guard, each setOverrideCursor is matched by exactly one
    // restoreOverrideCursor.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

int QtUi::runModal(QDialog& dialog) {
    // Returns the dialog's result code, for example the value passed to done().
    return dialog.exec();
}

// The translator is parented to the application so it lives as long as the application. It is
// deleted when Qt's translations folder has no Brazilian Portuguese file. Without an application
// object, nothing is installed.
void installPortugueseTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    auto* translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_pt_BR"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

}  // namespace ui
