#pragma once
// Permuto's window: import a vCard or CSV file into the open registry (a preview first, the
// choice for people who already exist, progress and cancel) and export the registry or one group.
#include <QWidget>
#include <memory>
#include <optional>

#include "db/connection.h"
#include "permuto/registry.h"
#include "permuto/source.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;

namespace ui {
class Ui;
}

namespace permuto {

class frmPermuto : public QWidget {
    Q_OBJECT
  public:
    // connection is open (or not: the window then says so and only closes).
    frmPermuto(ui::Ui& ui, db::Connection& connection, QWidget* parent = nullptr);
    ~frmPermuto() override;

    // The commands, also for tests.
    void cmdEscolher_Click();
    void carregaArquivo(const QString& path);  // reads the file and shows the preview
    void atualizaPrevia();                     // after a change of mapping or choice
    void cmdImportar_Click();
    void cmdExportar_Click();
    void cmdCancelar_Click() { cancelar_ = true; }

    const Previa& previaAtual() const { return previa_; }
    // How many times the stored people were read for the duplicates check (once per file
    // loaded and after each import; a change of choice or mapping reuses them).
    int leiturasExistentes() const { return leiturasExistentes_; }

  private:
    class Progress;
    void montaImportar(QWidget* page);
    void montaExportar(QWidget* page);
    void mostraMapa();
    Duplicados duplicados() const;
    void ocupado(bool on);
    bool podeImportar() const;  // a file read whole, with someone to store
    void limpaPrevia();

    ui::Ui& ui_;
    db::Connection& connection_;
    Fonte fonte_;
    Previa previa_;
    std::optional<Existentes> existentes_;
    int leiturasExistentes_ = 0;
    QString arquivo_;
    bool cancelar_ = false;
    bool rodando_ = false;

    QTabWidget* tabs_ = nullptr;
    QLabel* lblBanco_ = nullptr;
    QLineEdit* txtArquivo_ = nullptr;
    QPushButton* cmdEscolher_ = nullptr;
    QLabel* lblFormato_ = nullptr;
    QTableWidget* grdMapa_ = nullptr;
    QTableWidget* grdPrevia_ = nullptr;
    QLabel* lblContagem_ = nullptr;
    QLabel* lblSemCampo_ = nullptr;
    QListWidget* lstRecusas_ = nullptr;
    QRadioButton* optPular_ = nullptr;
    QRadioButton* optAtualizar_ = nullptr;
    QRadioButton* optIncluir_ = nullptr;
    QPushButton* cmdImportar_ = nullptr;
    QComboBox* cmbFormato_ = nullptr;
    QComboBox* cmbGrupo_ = nullptr;
    QCheckBox* chkFoto_ = nullptr;
    QPushButton* cmdExportar_ = nullptr;
    QProgressBar* prgProgresso_ = nullptr;
    QPushButton* cmdCancelar_ = nullptr;
};

}  // namespace permuto
