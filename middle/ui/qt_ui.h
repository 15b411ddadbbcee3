#pragma once
// The program's Ui: real message boxes, dialogs, desktop and clock.
#include <QPointer>

#include "middle/ui/ui.h"

class QWidget;

namespace ui {

class QtUi : public Ui {
  public:
    // owner is the window the boxes and dialogs belong to; without one they belong to the active
    // window of the moment.
    explicit QtUi(QWidget* owner = nullptr);
    void setOwner(QWidget* owner) { owner_ = owner; }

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

    QDateTime now() override;
    void pause(int ms) override;
    QSize screenSize() override;
    void beep() override;
    void setBusy(bool busy) override;

    int runModal(QDialog& dialog) override;

  private:
    QWidget* owner() const;
    std::optional<QString> askText(const QString& prompt, const QString& title,
                                   const QString& initial, bool secret, int maxLength = 0);

    QPointer<QWidget> owner_;
    bool busy_ = false;
};

// Loads Qt's own Brazilian Portuguese texts (buttons and captions of the file, colour, font and
// printer dialogs) when they are installed. Call once after the application object exists.
void installPortugueseTranslations();

}  // namespace ui
