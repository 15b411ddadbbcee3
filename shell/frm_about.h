#pragma once
// frmAbout: the program's name and version, the way to its page on the maker's site, the
// contact address and the version check.
#include <QDialog>
#include <QUrl>

namespace settings {
struct Settings;
}
namespace ui {
class Ui;
}

namespace shell {

inline constexpr int kVersionMajor = 3;
inline constexpr int kVersionMinor = 1;
inline constexpr int kVersionRevision = 0;
inline const QString kProgramPage = QStringLiteral("www.zarn.com.br/zarn/sistemas/telmora");
inline const QString kContactAddress = QStringLiteral("contato@zarn.com.br");
// The address of the version-check page (on the maker's site, folder "/zarn/downl/") is a
// setting, empty until an administrator sets it.
inline const QString kVersionCheckKey = QStringLiteral("endereco_checagem_versao");

class frmAbout : public QDialog {
    Q_OBJECT
  public:
    frmAbout(ui::Ui& ui, settings::Settings& settings, QWidget* parent = nullptr);

    // The version-check address for the n-th check:
    // page?pgm=TELMOR&lng=PORT-BR&ma=3&mi=1&re=0&chk=n
    static QUrl versionCheckUrl(const QString& page, int check);

    void lblLink();
    void lblEmail();
    void cmdVerificVersao();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    ui::Ui& ui_;
    settings::Settings& settings_;
    QWidget* logo_ = nullptr;
    // The lines are drawn above these two.
    QWidget* lblVeja_ = nullptr;
    QWidget* cmdVerificVersao_ = nullptr;
};

}  // namespace shell
