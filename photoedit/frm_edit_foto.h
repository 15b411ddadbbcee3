#pragma once
// frmEditFoto, the photo editor: the shown photo of the person, cut to a rectangle, made lighter
// or darker, replaced by an image file, and saved back as that photo. It also keeps the rectangle
// and the switch of the automatic crop of photos included from files.
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace photoedit {

// The photo the editor works on.
struct EditTarget {
    QString imagesFolder;  // of the open database
    qint64 person = 0;     // the shown person
    int photo = 0;         // the shown photo number; 0 when the main window shows none
};

class frmEditFoto : public QDialog {
    Q_OBJECT
  public:
    frmEditFoto(const EditTarget& target, settings::Settings& settings, ui::Ui& ui,
                QWidget* parent = nullptr);

    // Called after a save with the photo number written, so the main window shows it again.
    std::function<void(int photo)> photoSaved;

    const QImage& picture() const { return picture_; }
    QRect selection() const;
    bool changed() const;

    void cmdCrop();
    void cmdMais();
    void cmdMenos();
    void cmdIncluiFoto();
    void cmdOriginal();
    void cmdGravar();
    void cmdVoltar();

    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build();
    void load(const QString& path);
    void showPicture();
    void moveOutline();
    void setFields(const QRect& r);
    void brighten(int step);

    EditTarget target_;
    settings::Settings& settings_;
    ui::Ui& ui_;
    QString file_;  // F: what "Desfazer" loads again
    QImage picture_;
    QImage work_;  // picT: the copy of the last brightness result
    QPoint anchor_;
    bool dragging_ = false;
    bool filling_ = false;

    QScrollArea* scroll_ = nullptr;
    QLabel* picFoto_ = nullptr;
    QFrame* shp1_ = nullptr;
    QLineEdit* txtLargura_ = nullptr;
    QLabel* lblLargura_ = nullptr;
    QLineEdit* txtAltura_ = nullptr;
    QLineEdit* txtX_ = nullptr;
    QLineEdit* txtY_ = nullptr;
    QCheckBox* chkCortar_ = nullptr;
    QPushButton* cmdCrop_ = nullptr;
    QPushButton* cmdMais_ = nullptr;
    QPushButton* cmdMenos_ = nullptr;
    QPushButton* cmdIncluiFoto_ = nullptr;
    QPushButton* cmdOriginal_ = nullptr;
    QPushButton* cmdGravar_ = nullptr;
    QPushButton* cmdVoltar_ = nullptr;
    QPushButton* cmdAjuda_ = nullptr;
    QLabel* lblMensagem_ = nullptr;
};

}  // namespace photoedit
