#pragma once
// Everything the extraction tool shows in a dialog, asks through one, or hands to the desktop
// goes through here, so that tests can script the answers and read back what a user would see.
#include <QString>
#include <QStringList>

class QWidget;

namespace vintrop {

inline const QString kProgramTitle = QStringLiteral("Vintrop");

class VintropUi {
  public:
    virtual ~VintropUi() = default;

    // A plain message box with an OK button and the program's title. A carriage return inside
    // the text starts a new line.
    virtual void message(const QString& text) = 0;
    // Open-file dialogs: several files at a time, or one. Empty when cancelled.
    virtual QStringList chooseFiles(const QString& caption, const QString& filter) = 0;
    virtual QString chooseFile(const QString& caption, const QString& filter) = 0;
    // Opens a file with the desktop's default program for it, without waiting. False when no
    // program could be started.
    virtual bool openFile(const QString& path, const QString& workingFolder) = 0;
    virtual void pause(int milliseconds) = 0;
    virtual void setBusy(bool busy) = 0;
};

class QtVintropUi : public VintropUi {
  public:
    // Dialogs are centred over (and modal to) this window.
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    void message(const QString& text) override;
    QStringList chooseFiles(const QString& caption, const QString& filter) override;
    QString chooseFile(const QString& caption, const QString& filter) override;
    bool openFile(const QString& path, const QString& workingFolder) override;
    void pause(int milliseconds) override;
    void setBusy(bool busy) override;

  private:
    QWidget* parent_ = nullptr;
    QString lastFolder_;
};

}  // namespace vintrop
