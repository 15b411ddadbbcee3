#pragma once
// The one door to everything a person or the desktop answers: message boxes, questions, input
// boxes, file/font/colour/printer dialogs, opening files and addresses, starting programs, the
// clock, pauses and our own modal windows. The program uses QtUi; tests use ScriptedUi, which
// answers from a queue and records what was shown. Pass it by reference; there is no global.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace ui {

enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// A file dialog. filter is written as pairs "description|pattern|description|pattern".
struct FileRequest {
    QString title;
    QString folder;      // starting folder
    QString fileName;    // preset name
    QString filter;      // e.g. "*.dbk|*.dbk"
    QString defaultExt;  // without the dot, e.g. "dbk"
};

// The program title shown on a message box that has no title of its own.
inline const QString kProgramTitle = QStringLiteral("TELMORA");

class Ui {
  public:
    virtual ~Ui() = default;

    // A message box. An empty title shows "TELMORA"; a carriage return in text is a line break.
    // Closed with Esc (or its window closed) it answers OK on an OK box and Cancel on any other,
    // a Yes/No box too: Esc never answers No.
    virtual Answer message(const QString& text, Buttons buttons = Buttons::Ok,
                           Icon icon = Icon::None, const QString& title = QString(),
                           Answer defaultButton = Answer::Ok) = 0;
    // An input box; nullopt when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title = QString(),
                                         const QString& initial = QString()) = 0;
    // An input box that takes at most maxLength characters: more can be neither typed nor
    // pasted in, so nothing typed is refused afterwards for its length. nullopt when cancelled.
    // Implementations without such a box cut the answer instead.
    virtual std::optional<QString> limitedInput(const QString& prompt, const QString& title,
                                                const QString& initial, int maxLength) {
        std::optional<QString> answer = input(prompt, title, initial);
        if (answer && maxLength > 0) answer->truncate(maxLength);
        return answer;
    }
    // An input box whose answer is not echoed while typed (the start-up password); nullopt
    // when cancelled. Implementations that cannot hide the typing fall back to input().
    virtual std::optional<QString> secretInput(const QString& prompt,
                                               const QString& title = QString()) {
        return input(prompt, title);
    }
    // File dialogs; an empty text when cancelled.
    virtual QString openFileName(const FileRequest& request) = 0;
    virtual QString saveFileName(const FileRequest& request) = 0;
    virtual std::optional<QFont> chooseFont(const QFont& initial) = 0;
    virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;
    // The printer dialog over printer; false when cancelled.
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent) = 0;

    // The desktop's "open" of a file, folder, web address or mailto: address.
    virtual void openUrl(const QUrl& url) = 0;
    // Starts a program without waiting; false when it could not start.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& workingFolder = QString()) = 0;

    virtual QDateTime now() = 0;
    QDate today() { return now().date(); }
    // Waits ms milliseconds without taking input (the window still repaints).
    virtual void pause(int ms) = 0;
    virtual QSize screenSize() = 0;
    virtual void beep() = 0;
    // The busy mouse pointer on or off.
    virtual void setBusy(bool busy) = 0;

    // One of our own modal windows: the program runs it; a test fills it by object names and
    // presses its buttons instead. Returns the dialog's result code.
    virtual int runModal(QDialog& dialog) = 0;

    // Shorthands.
    void inform(const QString& text, const QString& title = QString(), Icon icon = Icon::None) {
        message(text, Buttons::Ok, icon, title);
    }
    // A Yes/No question; true for Yes (false for No and for Esc).
    bool ask(const QString& text, const QString& title = QString(),
             Answer defaultButton = Answer::Yes, Icon icon = Icon::Question) {
        return message(text, Buttons::YesNo, icon, title, defaultButton) == Answer::Yes;
    }
};

// The title a box really shows, and the text with carriage returns as line breaks.
QString shownTitle(const QString& title);
QString shownText(const QString& text);

// A file dialog's filter "desc|pattern|desc|pattern" (patterns separated by ";") in Qt's form
// "desc (pattern pattern);;desc (pattern)".
QString qtNameFilter(const QString& filter);
// The name a save dialog returns: defaultExt (without the dot) is added when the chosen name has
// no extension of its own; an empty name (cancelled) stays empty.
QString withDefaultExtension(const QString& fileName, const QString& defaultExt);

}  // namespace ui
