#pragma once
// The one open database of the program: open, validate, upgrade, close, and what the main
// window needs right after an open (choosers, parameters, counts).
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "engine.h"
#include "feedback.h"
#include "recordset.h"

namespace db {

// An entry of a chooser: the text shown and the number carried as item data.
struct ChooserItem {
    QString text;
    int data = 0;
    bool operator==(const ChooserItem&) const = default;
};

// The per-database parameters: the single (first) row of PARAMETROS.
struct DbParameters {
    bool hasRow = false;
    QStringList labels;      // campo1..campo12 as texts (Null gives an empty text)
    QList<bool> labelIsSet;  // which of them are not Null
    QString cidade, estado, pais;
    int grupo = 0;
    int tipoOcorrencia = 0;
};

DbParameters loadParameters(Database& db);
QList<ChooserItem> groupChoices(Database& db);           // in use, ordered by name
QList<ChooserItem> streetTypeChoices(Database& db);      // every street type, stored order
QList<ChooserItem> occurrenceTypeChoices(Database& db);  // in use, stored order

class Connection {
  public:
    explicit Connection(Feedback& feedback);
    ~Connection();

    // Opens, validates, upgrades and loads. False after "Banco de dados não encontrado." or
    // "Este banco de dados não é válido."; an engine error (wrong password, damaged or locked
    // file) is thrown to the caller, with nothing left open.
    bool Abre_Banco(const QString& path);
    void Fecha_Banco();
    void Atualiza_Banco();
    void Corrige_Dados();
    static bool Tem_Campo(const QString& table, const QString& field, Database& db);

    // Run at the point of an open where the main window loads its choosers and parameters.
    std::function<void()> onLoaded;

    bool isOpen() const { return m_open; }
    Database* database() const { return m_db.get(); }
    const QString& path() const { return m_path; }

    Recordset* mainRecordset() const { return m_main.get(); }
    void setMainRecordset(std::unique_ptr<Recordset> rs) { m_main = std::move(rs); }
    Recordset* occurrenceRecordset() const { return m_occurrences.get(); }
    void setOccurrenceRecordset(std::unique_ptr<Recordset> rs) { m_occurrences = std::move(rs); }

    int personCount() const { return m_personCount; }
    void raisePersonCount(int seen) { m_personCount = std::max(m_personCount, seen); }
    bool nameListStale = false;

  private:
    void resetState();

    Feedback& m_feedback;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Recordset> m_main, m_occurrences;
    QString m_path;
    bool m_open = false;
    int m_personCount = 0;
};

}  // namespace db
