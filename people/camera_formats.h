#pragma once
// The camera's picture sizes, for the user to choose the one the live picture and the captures
// use: the list the settings window's "Formato" button opens.
#include <QDialog>
#include <QList>
#include <QSize>

class QListWidget;

namespace people {

class frmFormatoCamera : public QDialog {
    Q_OBJECT
  public:
    // sizes as the camera offers them; current is selected when it is among them.
    frmFormatoCamera(const QList<QSize>& sizes, const QSize& current, QWidget* parent = nullptr);
    // The size chosen (the selected line); empty when none is selected.
    QSize chosen() const;

    // "640 x 480"
    static QString sizeText(const QSize& size);

  private:
    QList<QSize> sizes_;
    QListWidget* lstFormatos_;
};

}  // namespace people
