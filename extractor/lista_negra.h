#pragma once
// The black list: entries "@domain" leave out every address of that domain, entries "@@word" every
// address or link holding that word. Kept in "Vintrop_BlackList.txt" beside the program.
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vintrop {

inline constexpr qsizetype kMaxBlackListEntries = 1000;
inline const QString kBlackListFile = QStringLiteral("Vintrop_BlackList.txt");

class ListaNegra {
  public:
    // Empties the list and loads the file. A missing file is an empty list. False only when the
    // file exists but cannot be read.
    bool Carrega_Lista_Negra(const QString& path);
    void clear();
    // Adds one entry as the loader would (lower-cased; comments and blank entries skipped).
    void addEntry(const QString& field);

    // True when no entry rejects the text.
    bool Nao_na_Lista_Negra(QStringView text) const;
    // The same for an ASCII address, without building a QString when nothing could reject it.
    bool Nao_na_Lista_Negra(QByteArrayView address) const;

    const QStringList& entries() const { return entries_; }
    bool isEmpty() const { return entries_.isEmpty(); }
    // How many entries the file had beyond the 1000 kept.
    qsizetype ignored() const { return ignored_; }
    QString errorString() const { return error_; }

  private:
    QStringList entries_;
    QSet<QString> domains_;   // "@x" entries, without the "@"
    QStringList words_;       // "@@x" entries, without the "@@"
    bool rejectAll_ = false;  // an entry of just "@@"
    qsizetype ignored_ = 0;
    QString error_;
};

// Creates the black-list file with its explanatory comments. False when it cannot be written.
bool createBlackListFile(const QString& path);

}  // namespace vintrop
