#pragma once
// Mode 5 of the batch window: checks for doubtful data (repeated e-mails or names, invalid
// e-mails, a blank field), reported in a listing, marked, or the repeated people deleted.
#include <QList>

#include "batch/massa_mode.h"

class QGroupBox;
class QPushButton;

namespace frame {
class OutputFile;
}
namespace db {
class Database;
}

namespace batch {

class CheckMode : public MassaMode {
  public:
    using MassaMode::MassaMode;
    QWidget* build(QWidget* window) override;
    void load() override;
    void efetuar() override;

  private:
    // How a check ended.
    struct Outcome {
        qint64 count = 0;
        QString error;
        bool cancelled = false;
        bool deleted = false;
    };
    void chooseCheck(int check);
    void cmdIndexarEmail();
    void cmdCorrigeDados();
    // Repeated e-mails (check 1) or names (2) over the whole registry.
    void checkRepeated(db::Database& d, int check, int result, frame::OutputFile& report,
                       Outcome& out);
    // Invalid e-mails (3) or a blank field (4) over the current selection.
    void checkSelection(db::Database& d, int check, int result, const QString& column,
                        frame::OutputFile& report, Outcome& out);

    QList<QRadioButton*> optTipoConsist_;
    QComboBox* cmbcampos_ = nullptr;
    QGroupBox* fraResultado_ = nullptr;
    QList<QRadioButton*> optResultado_;
    QPushButton* cmdIndexarEmail_ = nullptr;
    QPushButton* cmdCorrigeDados_ = nullptr;
};

}  // namespace batch
