/*
 * Declares the main window, which is both a QWidget and, privately, the RunObserver that the
 * operations receive. While they run, they call addCounts, pulse, stopRequested and Status on it.
 * running_ marks an active run, and closeRequested_ marks a close that came in during one.
 * sincePaint_ and repaintEveryMs_ pace the repaints that pulse does. The three pending counters
 * hold totals not yet shown, and the widget pointers are filled in by the build helpers.
 */
#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "extractor/folders.h"
#include "extractor/lista_negra.h"
#include "extractor/operations.h"
#include "extractor/vintrop_ui.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace vintrop {

// The program's one window: a list of files, three operations on them, options, counters and a
// status line.
class frmExtracao : public QWidget, private RunObserver {
    Q_OBJECT
  public:
    // ui must outlive the window, which keeps only a reference to it; folders are copied.
    frmExtracao(VintropUi& ui, const Folders& folders, QWidget* parent = nullptr);

    const Folders& folders() const { return folders_; }
    const ListaNegra& listaNegra() const { return listaNegra_; }
    QStringList arquivos() const;
    // True from beginRun until endRun.
    bool isRunning() const { return running_; }
    // How often a run repaints the window and processes its events (40 ms by default).
    void setRepaintInterval(int milliseconds) { repaintEveryMs_ = milliseconds; }

    // The status line: the text of the last step.
    void Status(const QString& text) override;
    // True when the text may pass the loaded black list.
    bool Nao_na_Lista_Negra(const QString& text) const {
        return listaNegra_.Nao_na_Lista_Negra(QStringView(text));
    }
    void Carrega_Lista_Negra();

  signals:
    void finished();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildWindow();
    QVBoxLayout* buildFileColumn();
    QGroupBox* buildOperationsFrame();
    QGroupBox* buildOptionsFrame();
    QHBoxLayout* buildCountersRow();
    void buildStatusLine();
    QHBoxLayout* buildBottomRow();
    void connectSignals();
    void addFiles();
    void removeFile();
    void moveFileUp();
    void clearFiles();
    void browse(QLineEdit* field);
    void efetuar();
    void extrairDoArq1();
    void editBlackList();
    void reloadBlackList();
    void showHelp();

    void runExtraction();
    void runSum();
    void runExclusive();
    void beginRun();
    bool endRun(const RunResult& result);  // false when the run gave nothing to show
    void openResult(const QString& path);
    void reportUnmappable(const RunResult& result);
    int chosenOrder() const;
    void updateListed();
    void resetCounters();

    // RunObserver
    void addCounts(qint64 lidos, qint64 ok, qint64 desprezados) override;
    void pulse() override;
    // Becomes true once a close was asked for during a run; the window itself is closed only by
    // endRun.
    bool stopRequested() override { return closeRequested_; }
    void showCounts();

    VintropUi& ui_;
    Folders folders_;
    ListaNegra listaNegra_;
    bool running_ = false;
    bool closeRequested_ = false;
    QElapsedTimer sincePaint_;
    int repaintEveryMs_ = 40;
    // Counts reported since the last flush; showCounts adds them to the labels and zeroes them.
    qint64 pendingLidos_ = 0;
    qint64 pendingOk_ = 0;
    qint64 pendingDesprezados_ = 0;

    // These pointers are null until buildWindow runs; the window owns the widgets as their Qt
    // parent.
    QListWidget* lstArquivos = nullptr;
    QPushButton* cmdArqMais = nullptr;
    QPushButton* cmdArqMenos = nullptr;
    QPushButton* cmdArqSubir = nullptr;
    QPushButton* cmdArqLimpar = nullptr;
    QGroupBox* fraOperacoes = nullptr;
    QRadioButton* optOeracoes[3] = {};
    QButtonGroup* grpOperacoes = nullptr;
    QPushButton* cmdEfetuar = nullptr;
    QGroupBox* fraOpcoes = nullptr;
    QRadioButton* optClassificar[3] = {};
    QCheckBox* chkSeparador = nullptr;
    QLineEdit* txtSeparador = nullptr;
    QCheckBox* chkArq[3] = {};
    QCheckBox* Check1 = nullptr;
    QCheckBox* chkDominio = nullptr;
    QPushButton* cmdListaNegra = nullptr;
    QPushButton* cmdListaNegraRecarregar = nullptr;
    QPushButton* cmdAjuda = nullptr;
    QPushButton* cmdFechar = nullptr;
    QPushButton* cmdExtrairArqIncial = nullptr;
    QLineEdit* txtArq1 = nullptr;
    QPushButton* cmdProcurar = nullptr;
    QLineEdit* txtArq2 = nullptr;
    QPushButton* cmdProcurar2 = nullptr;
    QLabel* lblLidos = nullptr;
    QLabel* lblOk = nullptr;
    QLabel* lblDespreazdo = nullptr;
    QLabel* lblListados = nullptr;
    QLabel* lblStatus = nullptr;
};

}  // namespace vintrop
