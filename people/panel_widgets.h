/*
 * Declares two plain aggregates of non-owning widget pointers that a caller fills and passes to
 * the panels; forward declarations keep the Qt headers out of every file that includes this one.
 * Every member starts null.
 */
#pragma once
// The widgets of the occurrence and photo panels, built by the main window's frame and handed to
// the panels as typed members (never looked up by name).
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace people {

class MaskedEdit;

// OccurrencePanel's constructor copies each pointer into its own member and throws
// std::logic_error for any that is still null; the person number label is passed beside these, not
// among them.
struct OccurrenceWidgets {
    QGroupBox* fraOcorrencias = nullptr;
    QGroupBox* fraOcorrencias2 = nullptr;
    QComboBox* cmbTipoOcorrencia = nullptr;
    MaskedEdit* txtDtOcorr = nullptr;
    MaskedEdit* txtHoraOcorr = nullptr;
    QPlainTextEdit* txtOcorr = nullptr;
    QPlainTextEdit* txtOcorr2 = nullptr;
    QLabel* lblTotOcorr = nullptr;
    QPushButton* cmdOcorrenciasAnt = nullptr;
    QPushButton* cmdOcorrenciasProx = nullptr;
    QPushButton* cmdOcorrenciasNova = nullptr;
    QPushButton* cmdOcorrenciasSalvar = nullptr;
    QPushButton* cmdFecharOcorr = nullptr;
    QPushButton* cmdOcorrencias = nullptr;
    QPushButton* cmdOcorrencias2 = nullptr;
    QPushButton* cmdEsconderListaOcorr = nullptr;
};

struct PhotoWidgets {
    QWidget* fraFotos = nullptr;
    QFrame* picFoto = nullptr;
    QFrame* picFotoGrande = nullptr;
    QLabel* imgFoto = nullptr;
    QLabel* imgFotoGrande = nullptr;
    QLabel* lblFotoNum = nullptr;
    QPushButton* cmdFotoTam = nullptr;
    QPushButton* cmdFotoPeq = nullptr;
    QPushButton* cmdFotoCapturar = nullptr;
    QPushButton* cmdFotoFonte = nullptr;
    QPushButton* cmdFotoFormat = nullptr;
    QPushButton* cmdFotoAnt = nullptr;
    QPushButton* cmdFotoProx = nullptr;
    QPushButton* cmdFotoExcluirPeq = nullptr;
    QPushButton* cmdFotoJanela = nullptr;
    QPushButton* cmdEditarFoto = nullptr;
};

}  // namespace people
