#pragma once
// frmDicas, the tips shown at start-up while dicas_iniciais is on. The text sits on a panel that
// the scroll bar and the two buttons move up and down inside a clipping area.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QWidget;

namespace settings {
struct Settings;
}

namespace shell {

class frmDicas : public QDialog {
    Q_OBJECT
  public:
    frmDicas(settings::Settings& settings, QWidget* parent = nullptr);

    // The tips text: six paragraphs, each beginning with five blanks, joined by two carriage
    // returns.
    static QString tipsText();

    void cmdMais();
    void cmdMenos();
    void cmdVoltar();
    int panelTop() const;

  private:
    void placePanel(int top);

    settings::Settings& settings_;
    QWidget* area_ = nullptr;
    QWidget* pnlTexto_ = nullptr;
    QLabel* label1_ = nullptr;
    QScrollBar* vScroll1_ = nullptr;
    QCheckBox* chkMostrar_ = nullptr;
};

}  // namespace shell
