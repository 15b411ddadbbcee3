#pragma once
// The Ui of the tests. Every box, input or dialog the code under test opens must have been
// announced, in order, with an expect...() call that also gives the answer; whatever was shown
// is recorded (title and text as the user would see them) so a test asserts the exact wording.
//
// A call nobody expected, or one of another kind than the next expectation, fails the running
// test at once and gets the answer that backs out (Cancel, No, an empty file name, a rejected
// window); nothing ever waits for a person. Expectations still queued when verifyDone() is
// called, or when the double is destroyed, fail the test too. Keep the double inside the test
// function: destroyed outside one with expectations left, it aborts the program instead.
//
// Pauses, beeps, the busy pointer, opened addresses and started programs need no expectation;
// they are only recorded. The clock and the screen size are whatever the test sets.
#include <QList>
#include <deque>
#include <functional>

#include "middle/ui/ui.h"

namespace ui {

class ScriptedUi : public Ui {
  public:
    enum class Kind {
        Message,
        Input,
        OpenFile,
        SaveFile,
        Font,
        Color,
        Printer,
        Modal,
        OpenUrl,
        StartProgram,
        Pause,
        Beep,
        Busy,
    };

    // One recorded call. Only the fields of its kind are filled.
    struct Call {
        Kind kind = Kind::Message;
        QString title;  // message, input: as shown (an empty title shows "TELMORA")
        QString text;   // message: text as shown; input: prompt as shown
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Answer defaultButton = Answer::Ok;
        Answer answer = Answer::Ok;  // the button the double pressed
        QString initial;             // input: its preset text
        bool secret = false;         // input: typing not echoed
        int maxLength = 0;           // input: the most it takes (0: no limit)
        FileRequest file;            // file dialogs: the request as made
        QUrl url;                    // openUrl
        QString program;             // startProgram
        QStringList arguments;
        QString workingFolder;
        int ms = 0;         // pause
        bool busy = false;  // setBusy
        QString dialog;     // runModal: the window's object name
    };

    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    // ---- What comes next, in order ----------------------------------------------------------
    // A message box answered with answer (which must be one of its buttons, or Cancel on a
    // Yes/No box: the box closed with Esc). With
    // textContains, the shown text must contain it ("\r" in it counts as a line break).
    void expectMessage(Answer answer = Answer::Ok);
    void expectMessage(const QString& textContains, Answer answer = Answer::Ok);
    // An input box (plain, secret or limited) answered with text, or cancelled with nullopt. A
    // limited box takes only the first characters of a longer answer, as typing would.
    void expectInput(std::optional<QString> answer, const QString& promptContains = QString());
    // File dialogs; an empty name cancels. The save dialog adds the request's default extension
    // as the real one does.
    void expectOpenFile(const QString& fileName);
    void expectSaveFile(const QString& fileName);
    void expectFont(std::optional<QFont> font);
    void expectColor(std::optional<QColor> color);
    // The printer dialog: accepted or cancelled; setUp may point the printer at a PDF file.
    void expectPrinter(bool accept, std::function<void(QPrinter&)> setUp = {});
    // One of our own modal windows: it is shown, fill works it (by object names, clicks) and
    // returns the result code runModal gives back. With objectName, the window must be that one.
    void expectModal(std::function<int(QDialog&)> fill, const QString& objectName = QString());

    // Fails the running test for each expectation not used yet, and forgets them.
    void verifyDone();
    int pendingExpectations() const { return static_cast<int>(queue_.size()); }

    // ---- What happened ------------------------------------------------------------------------
    const QList<Call>& calls() const { return calls_; }
    QList<Call> callsOf(Kind kind) const;
    QList<Call> messages() const { return callsOf(Kind::Message); }
    QStringList messageTexts() const;
    Call lastMessage() const;
    QList<QUrl> openedUrls() const;
    QList<Call> startedPrograms() const { return callsOf(Kind::StartProgram); }
    QList<int> pauses() const;
    QList<bool> busyChanges() const;
    bool isBusy() const { return busy_; }
    int beeps() const { return static_cast<int>(callsOf(Kind::Beep).size()); }
    // Every failure reported so far, in words.
    const QStringList& failures() const { return failures_; }

    // ---- The world as the test wants it -----------------------------------------------------
    void setNow(const QDateTime& now) { now_ = now; }
    void setScreenSize(const QSize& size) { screen_ = size; }
    void setStartProgramResult(bool started) { startResult_ = started; }
    // Called at every pause after it is recorded: the moment to look at a window mid-wait.
    void onPause(std::function<void(int ms)> observer) { onPause_ = std::move(observer); }

    static QString kindName(Kind kind);

    // ---- Ui ---------------------------------------------------------------------------------
    Answer message(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                   const QString& title = QString(), Answer defaultButton = Answer::Ok) override;
    std::optional<QString> input(const QString& prompt, const QString& title = QString(),
                                 const QString& initial = QString()) override;
    std::optional<QString> secretInput(const QString& prompt,
                                       const QString& title = QString()) override;
    std::optional<QString> limitedInput(const QString& prompt, const QString& title,
                                        const QString& initial, int maxLength) override;
    QString openFileName(const FileRequest& request) override;
    QString saveFileName(const FileRequest& request) override;
    std::optional<QFont> chooseFont(const QFont& initial) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    bool choosePrinter(QPrinter& printer, QWidget* parent) override;
    void openUrl(const QUrl& url) override;
    bool startProgram(const QString& program, const QStringList& arguments,
                      const QString& workingFolder = QString()) override;
    QDateTime now() override { return now_; }
    void pause(int ms) override;
    QSize screenSize() override { return screen_; }
    void beep() override;
    void setBusy(bool busy) override;
    int runModal(QDialog& dialog) override;

  private:
    struct Expectation {
        Kind kind = Kind::Message;
        QString text;  // message text or input prompt it must contain
        Answer answer = Answer::Ok;
        std::optional<QString> inputAnswer;
        QString fileName;
        std::optional<QFont> font;
        std::optional<QColor> color;
        bool accept = false;
        std::function<void(QPrinter&)> printerSetUp;
        std::function<int(QDialog&)> fill;
        QString objectName;
    };

    void push(Expectation e) { queue_.push_back(std::move(e)); }
    // The next expectation when it is of this kind; otherwise a failure and nothing.
    std::optional<Expectation> take(Kind kind, const QString& what);
    QString describe(const Expectation& e) const;
    void fail(const QString& why);
    std::optional<QString> askText(const QString& prompt, const QString& title,
                                   const QString& initial, bool secret, int maxLength = 0);
    QString fileDialog(Kind kind, const FileRequest& request);

    std::deque<Expectation> queue_;
    QList<Call> calls_;
    QStringList failures_;
    QDateTime now_;
    QSize screen_{1280, 800};
    bool startResult_ = true;
    bool busy_ = false;
    std::function<void(int)> onPause_;
};

}  // namespace ui
