/*
 * Answers a program's dialog requests from a script a test writes beforehand, and records every
 * request it receives. Tests queue expectations with the expect methods; each message, input,
 * file, font, colour, printer or modal request appends a Call to calls_ and takes the front of
 * queue_, which must be of the same kind. An empty queue, a wrong kind, text that does not match
 * or a button the box lacks goes to fail(), which marks the running test failed, or aborts outside
 * a test. Links, program starts, pauses, beeps and the busy pointer are only recorded, never
 * matched against the queue. verifyDone, also run by the destructor, reports expectations never
 * consumed.
 */
#include "middle/testkit/scripted_ui.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTest>
#include <QtGlobal>

namespace ui {

namespace {

QString answerName(Answer a) {
    switch (a) {
        case Answer::Ok:
            return QStringLiteral("OK");
        case Answer::Cancel:
            return QStringLiteral("Cancel");
        case Answer::Yes:
            return QStringLiteral("Yes");
        case Answer::No:
            return QStringLiteral("No");
    }
    return QStringLiteral("?");
}

// A scripted answer must be one the box could give: expecting No on an OkCancel box, for example,
// fails, and the box answers Cancel instead.
bool hasButton(Buttons buttons, Answer a) {
    switch (buttons) {
        case Buttons::Ok:
            return a == Answer::Ok;
        case Buttons::OkCancel:
            return a == Answer::Ok || a == Answer::Cancel;
        case Buttons::YesNo:  // Cancel here is the box closed with Esc
        case Buttons::YesNoCancel:
            return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
    }
    return false;
}

// What a box answers when the test did not script it: the way out, as Esc would give.
Answer backingOut(Buttons buttons) {
    // Ok gives Ok; OkCancel, YesNo and YesNoCancel give Cancel, which hasButton allows on each of
    // them.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
}

// Newlines are written as \n so each expectation or failure reads on a single line.
QString quoted(const QString& s) {
    QString shown = s;
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

}  // namespace

// The clock now_ starts at a fixed moment instead of the real time.
ScriptedUi::ScriptedUi() : now_(QDate(2024, 3, 15), QTime(10, 30, 0)) {}

ScriptedUi::~ScriptedUi() {
    if (queue_.empty()) return;
    // After an earlier failure the leftovers are only its echo; report them when nothing else
    // has failed.
    if (QTest::currentTestFunction() && QTest::currentTestFailed()) return;
    // A test that never calls verifyDone still fails on leftovers once this object goes out of
    // scope.
    verifyDone();
}

QString ScriptedUi::kindName(Kind kind) {
    switch (kind) {
        case Kind::Message:
            return QStringLiteral("message box");
        case Kind::Input:
            return QStringLiteral("input box");
        case Kind::OpenFile:
            return QStringLiteral("open-file dialog");
        case Kind::SaveFile:
            return QStringLiteral("save-file dialog");
        case Kind::Font:
            return QStringLiteral("font dialog");
        case Kind::Color:
            return QStringLiteral("colour dialog");
        case Kind::Printer:
            return QStringLiteral("printer dialog");
        case Kind::Modal:
            return QStringLiteral("modal window");
        case Kind::OpenUrl:
            return QStringLiteral("open address");
        case Kind::StartProgram:
            return QStringLiteral("program start");
        case Kind::Pause:
            return QStringLiteral("pause");
        case Kind::Beep:
            return QStringLiteral("beep");
        case Kind::Busy:
            return QStringLiteral("busy pointer");
    }
    return QStringLiteral("?");
}

// ---- Expectations ------------------------------------------------------------------------------

void ScriptedUi::expectMessage(Answer answer) {
    // An empty text matches any message box.
    expectMessage(QString(), answer);
}

void ScriptedUi::expectMessage(const QString& textContains, Answer answer) {
    Expectation e;
    e.kind = Kind::Message;
    // The expected text goes through the same shownText as the box's own text, so the containment
    // test compares like with like.
    e.text = shownText(textContains);
    e.answer = answer;
    push(std::move(e));
}

// A nullopt answer scripts a cancelled input box; an empty prompt matches any prompt.
void ScriptedUi::expectInput(std::optional<QString> answer, const QString& promptContains) {
    Expectation e;
    e.kind = Kind::Input;
    e.inputAnswer = std::move(answer);
    e.text = shownText(promptContains);
    push(std::move(e));
}

// An empty file name is what describe reports as cancelled; openFileName returns it as it stands.
void ScriptedUi::expectOpenFile(const QString& fileName) {
    Expectation e;
    e.kind = Kind::OpenFile;
    e.fileName = fileName;
    push(std::move(e));
}

void ScriptedUi::expectSaveFile(const QString& fileName) {
    Expectation e;
    e.kind = Kind::SaveFile;
    e.fileName = fileName;
    push(std::move(e));
}

void ScriptedUi::expectFont(std::optional<QFont> font) {
    Expectation e;
    e.kind = Kind::Font;
    e.font = std::move(font);
    push(std::move(e));
}

void ScriptedUi::expectColor(std::optional<QColor> color) {
    Expectation e;
    e.kind = Kind::Color;
    e.color = std::move(color);
    push(std::move(e));
}

// setUp runs on the program's QPrinter only when accept is true, once the dialog is taken.
void ScriptedUi::expectPrinter(bool accept, std::function<void(QPrinter&)> setUp) {
    Expectation e;
    e.kind = Kind::Printer;
    e.accept = accept;
    e.printerSetUp = std::move(setUp);
    push(std::move(e));
}

// fill gets the shown dialog and its return value becomes runModal's result; an empty objectName
// accepts a dialog of any name.
void ScriptedUi::expectModal(std::function<int(QDialog&)> fill, const QString& objectName) {
    Expectation e;
    e.kind = Kind::Modal;
    e.fill = std::move(fill);
    e.objectName = objectName;
    push(std::move(e));
}

void ScriptedUi::verifyDone() {
    // Swapping first empties the queue, so the destructor's later call does not report the same
    // leftovers a second time; each leftover is its own failure.
    std::deque<Expectation> left;
    left.swap(queue_);
    for (const Expectation& e : left)
        fail(QStringLiteral("expected but never shown: ") + describe(e));
}

// ---- Failures ----------------------------------------------------------------------------------

QString ScriptedUi::describe(const Expectation& e) const {
    // For example: message box containing "Salvo" answered Yes, or printer dialog cancelled.
    QString d = kindName(e.kind);
    switch (e.kind) {
        case Kind::Message:
            if (!e.text.isEmpty()) d += QStringLiteral(" containing ") + quoted(e.text);
            d += QStringLiteral(" answered ") + answerName(e.answer);
            break;
        case Kind::Input:
            if (!e.text.isEmpty()) d += QStringLiteral(" with prompt containing ") + quoted(e.text);
            d += e.inputAnswer ? QStringLiteral(" answered ") + quoted(*e.inputAnswer)
                               : QStringLiteral(" cancelled");
            break;
        case Kind::OpenFile:
        case Kind::SaveFile:
            d += e.fileName.isEmpty() ? QStringLiteral(" cancelled")
                                      : QStringLiteral(" answered ") + quoted(e.fileName);
            break;
        case Kind::Modal:
            if (!e.objectName.isEmpty()) d += QLatin1Char(' ') + e.objectName;
            break;
        case Kind::Printer:
            d += e.accept ? QStringLiteral(" accepted") : QStringLiteral(" cancelled");
            break;
        default:
            break;
    }
    return d;
}

void ScriptedUi::fail(const QString& why) {
    const QString text = QStringLiteral("ScriptedUi: ") + why;
    // Every failure text is kept in failures_, also when qFail has already marked the test.
    failures_ << text;
    if (QTest::currentTestFunction()) {
        // The return value of qFail is ignored, so the test function is not left here; the code
        // under test carries on with the fallback answer each call returns.
        QTest::qFail(text.toUtf8().constData(), __FILE__, __LINE__);
    } else {
        // Outside any test function there is no test to mark: stop loudly rather than pass.
        qFatal("%s", text.toUtf8().constData());
    }
}

// Only an expectation of the asked kind is consumed. Example: with an input box queued first, a
// message box call fails, gets nullopt and answers by backingOut, while the input expectation
// waits for the next request.
std::optional<ScriptedUi::Expectation> ScriptedUi::take(Kind kind, const QString& what) {
    if (queue_.empty()) {
        fail(QStringLiteral("unexpected ") + what + QStringLiteral(": nothing more was expected"));
        return std::nullopt;
    }
    if (queue_.front().kind != kind) {
        // The expectation stays: it may still match the call the code makes next.
        fail(QStringLiteral("unexpected ") + what + QStringLiteral("; expected next: ") +
             describe(queue_.front()));
        return std::nullopt;
    }
    Expectation e = std::move(queue_.front());
    queue_.pop_front();
    return e;
}

// ---- Ui ----------------------------------------------------------------------------------------

Answer ScriptedUi::message(const QString& text, Buttons buttons, Icon icon, const QString& title,
                           Answer defaultButton) {
    // The answer starts as the Esc answer, so an unscripted or mismatched box still returns
    // something a real box could.
    Call c;
    c.kind = Kind::Message;
    c.title = shownTitle(title);
    c.text = shownText(text);
    c.icon = icon;
    c.buttons = buttons;
    c.defaultButton = defaultButton;
    c.answer = backingOut(buttons);

    const auto e = take(Kind::Message, kindName(Kind::Message) + QLatin1Char(' ') + quoted(c.text));
    if (e) {
        // A text mismatch is reported, but the scripted answer is still used.
        if (!e->text.isEmpty() && !c.text.contains(e->text))
            fail(QStringLiteral("message box ") + quoted(c.text) +
                 QStringLiteral(" does not contain ") + quoted(e->text));
        if (hasButton(buttons, e->answer))
            c.answer = e->answer;
        else
            fail(QStringLiteral("message box ") + quoted(c.text) + QStringLiteral(" has no ") +
                 answerName(e->answer) + QStringLiteral(" button"));
    }
    // Recorded after matching, so the Call holds the answer actually returned.
    calls_ << c;
    return c.answer;
}

std::optional<QString> ScriptedUi::askText(const QString& prompt, const QString& title,
                                           const QString& initial, bool secret, int maxLength) {
    Call c;
    c.kind = Kind::Input;
    c.title = shownTitle(title);
    c.text = shownText(prompt);
    c.initial = initial;
    c.secret = secret;
    c.maxLength = maxLength;
    calls_ << c;

    const auto e = take(Kind::Input, kindName(Kind::Input) + QLatin1Char(' ') + quoted(c.text));
    if (!e) return std::nullopt;
    if (!e->text.isEmpty() && !c.text.contains(e->text))
        fail(QStringLiteral("input box ") + quoted(c.text) + QStringLiteral(" does not ask for ") +
             quoted(e->text));
    // With maxLength 3, the answer "Lisboa" comes back as "Lis"; a maxLength of 0 or below leaves
    // the answer whole.
    if (e->inputAnswer && maxLength > 0) return e->inputAnswer->left(maxLength);
    return e->inputAnswer;
}

std::optional<QString> ScriptedUi::input(const QString& prompt, const QString& title,
                                         const QString& initial) {
    return askText(prompt, title, initial, false);
}

std::optional<QString> ScriptedUi::limitedInput(const QString& prompt, const QString& title,
                                                const QString& initial, int maxLength) {
    return askText(prompt, title, initial, false, maxLength);
}

std::optional<QString> ScriptedUi::secretInput(const QString& prompt, const QString& title) {
    return askText(prompt, title, QString(), true);
}

QString ScriptedUi::fileDialog(Kind kind, const FileRequest& request) {
    Call c;
    c.kind = kind;
    c.title = request.title;
    c.file = request;
    calls_ << c;
    const auto e = take(kind, kindName(kind) + QLatin1Char(' ') + quoted(request.title));
    if (!e) return QString();
    // A save answer passes through withDefaultExtension with the request's defaultExt; an open
    // answer comes back exactly as scripted, and a failed match gives an empty string.
    return kind == Kind::SaveFile ? withDefaultExtension(e->fileName, request.defaultExt)
                                  : e->fileName;
}

QString ScriptedUi::openFileName(const FileRequest& request) {
    return fileDialog(Kind::OpenFile, request);
}

QString ScriptedUi::saveFileName(const FileRequest& request) {
    return fileDialog(Kind::SaveFile, request);
}

std::optional<QFont> ScriptedUi::chooseFont(const QFont&) {
    Call c;
    c.kind = Kind::Font;
    calls_ << c;
    const auto e = take(Kind::Font, kindName(Kind::Font));
    // The current font passed in is ignored; nullopt, whether scripted or from a failed match,
    // reads as cancelled.
    return e ? e->font : std::nullopt;
}

std::optional<QColor> ScriptedUi::chooseColor(const QColor&) {
    Call c;
    c.kind = Kind::Color;
    calls_ << c;
    const auto e = take(Kind::Color, kindName(Kind::Color));
    return e ? e->color : std::nullopt;
}

bool ScriptedUi::choosePrinter(QPrinter& printer, QWidget*) {
    Call c;
    c.kind = Kind::Printer;
    calls_ << c;
    const auto e = take(Kind::Printer, kindName(Kind::Printer));
    // false for a missing or mismatched expectation and for a cancelled one; the printer is
    // changed only by setUp, just before true.
    if (!e || !e->accept) return false;
    if (e->printerSetUp) e->printerSetUp(printer);
    return true;
}

void ScriptedUi::openUrl(const QUrl& url) {
    Call c;
    c.kind = Kind::OpenUrl;
    c.url = url;
    calls_ << c;
}

bool ScriptedUi::startProgram(const QString& program, const QStringList& arguments,
                              const QString& workingFolder) {
    Call c;
    c.kind = Kind::StartProgram;
    c.program = program;
    c.arguments = arguments;
    c.workingFolder = workingFolder;
    calls_ << c;
    // Nothing is started; the answer is whatever startResult_ holds.
    return startResult_;
}

void ScriptedUi::pause(int ms) {
    Call c;
    c.kind = Kind::Pause;
    c.ms = ms;
    calls_ << c;
    // Nothing waits; onPause_, when set, lets the test act at the moment of the pause.
    if (onPause_) onPause_(ms);
}

void ScriptedUi::beep() {
    Call c;
    c.kind = Kind::Beep;
    calls_ << c;
}

void ScriptedUi::setBusy(bool busy) {
    Call c;
    c.kind = Kind::Busy;
    c.busy = busy;
    calls_ << c;
    // busy_ keeps the latest state beside the full history in calls_.
    busy_ = busy;
}

int ScriptedUi::runModal(QDialog& dialog) {
    Call c;
    c.kind = Kind::Modal;
    c.dialog = dialog.objectName();
    c.title = dialog.windowTitle();
    calls_ << c;

    const auto e = take(Kind::Modal, kindName(Kind::Modal) + QLatin1Char(' ') + c.dialog);
    if (!e) return QDialog::Rejected;
    // A named expectation must match the dialog's objectName; on a mismatch the dialog is never
    // shown and the result is Rejected.
    if (!e->objectName.isEmpty() && e->objectName != dialog.objectName()) {
        fail(QStringLiteral("modal window ") + c.dialog + QStringLiteral(" opened; expected ") +
             e->objectName);
        return QDialog::Rejected;
    }
    // As exec() would: shown, result cleared, and gone again when we return.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    // Events are processed after show so the dialog's show-time handling has run before fill
    // touches it.
    QCoreApplication::processEvents();
    // The result is fill's return value, not dialog.result(); without fill the dialog counts as
    // rejected.
    const int result = e->fill ? e->fill(dialog) : QDialog::Rejected;
    // Hidden unless fill already closed it, so no dialog stays on screen after the call.
    if (dialog.isVisible()) dialog.hide();
    return result;
}

// ---- Record ------------------------------------------------------------------------------------

QList<ScriptedUi::Call> ScriptedUi::callsOf(Kind kind) const {
    // Calls of one kind, oldest first.
    QList<Call> out;
    for (const Call& c : calls_)
        if (c.kind == kind) out << c;
    return out;
}

QStringList ScriptedUi::messageTexts() const {
    QStringList out;
    for (const Call& c : calls_)
        if (c.kind == Kind::Message) out << c.text;
    return out;
}

ScriptedUi::Call ScriptedUi::lastMessage() const {
    // Searches from the newest call; with no message shown it returns a default Call.
    for (auto it = calls_.crbegin(); it != calls_.crend(); ++it)
        if (it->kind == Kind::Message) return *it;
    return Call{};
}

QList<QUrl> ScriptedUi::openedUrls() const {
    QList<QUrl> out;
    for (const Call& c : calls_)
        if (c.kind == Kind::OpenUrl) out << c.url;
    return out;
}

QList<int> ScriptedUi::pauses() const {
    QList<int> out;
    for (const Call& c : calls_)
        if (c.kind == Kind::Pause) out << c.ms;
    return out;
}

QList<bool> ScriptedUi::busyChanges() const {
    QList<bool> out;
    for (const Call& c : calls_)
        if (c.kind == Kind::Busy) out << c.busy;
    return out;
}

}  // namespace ui
