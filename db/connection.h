#pragma once
// The one open database of the program: open, validate, upgrade, close, and what the main
// window needs right after an open (choosers, parameters, counts). The record sets the windows
// move through are theirs (the shell's selection, the person screen's occurrences).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "db/address.h"
#include "db/engine.h"
#include "db/feedback.h"
#include "db/recordset.h"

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
    // file, a file of ours missing some of its tables) is thrown to the caller, with nothing
    // left open.
    bool Abre_Banco(const QString& path);
    // The same for an address already read (a server's carries this run's password).
    bool Abre_Banco(const Address& address);
    void Fecha_Banco();
    void Atualiza_Banco();
    void Corrige_Dados();
    static bool Tem_Campo(const QString& table, const QString& field, Database& db);

    // Run at the point of an open where the main window loads its choosers and parameters.
    std::function<void()> onLoaded;

    bool isOpen() const { return open_; }
    Database* database() const { return db_.get(); }
    const QString& path() const { return path_; }
    // Where the database opened last is (as path()), with this run's password for a server:
    // what another connection to it opens.
    const Address& address() const { return address_; }

    int personCount() const { return personCount_; }
    void raisePersonCount(int seen) { personCount_ = std::max(personCount_, seen); }

    // Holders of record sets of the open database above db/ (the current selection, the person
    // screen's occurrences) drop them through this before the database closes or another one
    // replaces it. The call is forgotten when its holder is destroyed, whichever goes first.
    void onClosing(const QObject* holder, std::function<void()> drop);

  private:
    void resetState();
    // Files whose text columns still declare SQLite's NOCASE get our collation's name, once.
    void upgradeCollation();

    Feedback& feedback_;
    std::unique_ptr<Database> db_;
    std::vector<std::pair<QPointer<const QObject>, std::function<void()>>> closing_;
    QString path_;
    Address address_;
    bool open_ = false;
    int personCount_ = 0;
};

}  // namespace db
