#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "extractor/vintrop_ui.h"

// Test double for the tool's dialogs and desktop calls. Each dialog and each file opening must
// have been announced with its answer, in order; anything else fails the running test at once
// and is answered as a cancel. Everything is recorded.
class ScriptedVintropUi : public vintrop::VintropUi {
  public:
    enum class Kind { Message, ChooseFiles, ChooseFile, OpenFile };

    void expectMessage() { queue_ << Expected{Kind::Message, {}, true}; }
    void expectChooseFiles(const QStringList& answer) {
        queue_ << Expected{Kind::ChooseFiles, answer, true};
    }
    void expectChooseFile(const QString& answer) {
        queue_ << Expected{Kind::ChooseFile, answer.isEmpty() ? QStringList() : QStringList{answer},
                           true};
    }
    void expectOpenFile(bool succeeds = true) { queue_ << Expected{Kind::OpenFile, {}, succeeds}; }

    void message(const QString& text) override;
    QStringList chooseFiles(const QString& caption, const QString& filter) override;
    QString chooseFile(const QString& caption, const QString& filter) override;
    bool openFile(const QString& path, const QString& workingFolder) override;
    void pause(int milliseconds) override {
        events << QStringLiteral("pause %1").arg(milliseconds);
    }
    void setBusy(bool busy) override {
        events << (busy ? QStringLiteral("busy") : QStringLiteral("idle"));
    }

    // Every call in order, e.g. "message: Escolha uma operação.", "open: /tmp/x/result1.txt".
    QStringList events;
    QStringList messages;
    QStringList opened;
    QStringList openedIn;  // working folders handed with each opening
    QStringList filters;

    int pending() const { return queue_.size(); }
    // Fails the running test when announced calls were never made.
    void verifyDone();
    void reset();

  private:
    struct Expected {
        Kind kind;
        QStringList answer;
        bool succeeds;
    };
    bool take(Kind kind, const QString& what, Expected& out);

    QList<Expected> queue_;
};
