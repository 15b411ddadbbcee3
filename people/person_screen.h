#pragma once
// The main window as the person screen: the current record set shown in the person inputs,
// the counter, the show/hide of the inputs and the choosers filled from the database.
#include <QObject>
#include <QString>
#include <functional>

#include "connection.h"

class QWidget;
namespace settings {
struct Settings;
}

namespace people {

class PersonScreen : public QObject {
    Q_OBJECT
  public:
    PersonScreen(QWidget* window, db::Connection& connection, const settings::Settings& settings);

    // The counter text: "p / t" padded on the left with spaces to 14 characters.
    static QString counterText(int position, int total);

    void Carrega_Pessoa();
    void Limpa_Tela();
    void Mostra_Campos(bool visible);
    // Recounts the current record set, moves it to its first row and shows the counter.
    void Verif_tot_reg();
    void Habilita_Salvar();
    void Habilita_Salvar_Ocorr();

    // The choosers and labels that follow the open database.
    void fillChoosers();
    void applyParameters(const db::DbParameters& parameters);

    // Read-only mode of the window (owned by the frame; called after Mostra_Campos).
    std::function<void(bool)> modoLeitura;

    bool Novo = false;
    bool Alterou_Matricula = false;
    bool Alterou_Nome = false;
    int total = 0;

    template <typename T>
    T* control(const char* name) const;

  private:
    void wireChangeTracking();

    QWidget* m_window;
    db::Connection& m_connection;
    const settings::Settings& m_settings;
    bool m_loading = false;
};

}  // namespace people
