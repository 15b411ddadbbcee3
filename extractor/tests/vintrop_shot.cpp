// Shows the real window, runs an operation on the files given and leaves the result on screen:
// for looking at the window under a virtual display (not part of the test suite).
//   vintrop_shot IMAGEM.png OPERACAO(0-2) ORDEM(0-2) SEGUNDOS ARQ...
// The window is saved to IMAGEM.png after the run and stays up SEGUNDOS seconds more.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "extractor/folders.h"
#include "extractor/frm_extracao.h"

namespace {

// Answers the file dialog with the files given; result files are not opened (no desktop).
class DemoUi : public vintrop::VintropUi {
  public:
    explicit DemoUi(QStringList files) : files_(std::move(files)) {}
    void message(const QString& text) override { qWarning("message: %s", qPrintable(text)); }
    QStringList chooseFiles(const QString&, const QString&) override { return files_; }
    QString chooseFile(const QString&, const QString&) override { return {}; }
    bool openFile(const QString& path, const QString&) override {
        qInfo("resultado: %s", qPrintable(path));
        return true;
    }
    void pause(int) override {}
    void setBusy(bool) override {}

  private:
    QStringList files_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        qWarning("uso: vintrop_shot IMAGEM.png OPERACAO ORDEM SEGUNDOS ARQ...");
        return 2;
    }
    DemoUi ui(args.mid(5));
    vintrop::frmExtracao window(ui, vintrop::defaultFolders());
    window.show();
    const QString image = args[1];
    const int operation = args[2].toInt();
    const int order = args[3].toInt();
    const int seconds = args[4].toInt();
    QTimer::singleShot(300, &window, [&] {
        window.findChild<QPushButton*>("cmdArqMais")->click();
        window.findChild<QRadioButton*>(QStringLiteral("optOeracoes%1").arg(operation))
            ->setChecked(true);
        window.findChild<QRadioButton*>(QStringLiteral("optClassificar%1").arg(order))
            ->setChecked(true);
        window.findChild<QPushButton*>("cmdEfetuar")->click();
        QTimer::singleShot(300, &window, [&] {
            window.grab().save(image);
            QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
        });
    });
    return app.exec();
}
