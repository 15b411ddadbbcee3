#pragma once
// The three operations on a list of files, shared by the window and the command line:
// 1. extract addresses (or links) from any text; 2. join address lists without repetition;
// 3. keep the addresses of the first list that no other list holds.
#include <QList>
#include <QString>
#include <QStringList>

#include "extractor/extrator.h"
#include "extractor/lista_negra.h"

namespace vintrop {

inline constexpr qsizetype kPartSize = 600000;        // characters searched at a time
inline constexpr qsizetype kMaxListEntries = 100000;  // per list of operations 2 and 3
inline const QString kResultImport = QStringLiteral("result_import.txt");
inline const QString kResult1 = QStringLiteral("result1.txt");
inline const QString kResult2 = QStringLiteral("result2.txt");

// What a run tells whoever started it, as it goes.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    virtual void Status(const QString& text) { Q_UNUSED(text); }
    virtual void addCounts(qint64 lidos, qint64 ok, qint64 desprezados) {
        Q_UNUSED(lidos);
        Q_UNUSED(ok);
        Q_UNUSED(desprezados);
    }
    // Called very often (after each field read, every few thousand "@"): a window uses it to
    // process its pending events now and then.
    virtual void pulse() {}
    // A run checks this at each pulse and gives up, writing nothing more, when it is true.
    virtual bool stopRequested() { return false; }
};

struct ExtractionOptions {
    int classificar = NaoClassificar;
    bool links = false;
    bool separador = false;
    QString textoSeparador = QStringLiteral(",");
    QString arquivoInicial;  // only shown in the first status line
    // Results of one file held back until its encoding is certain, at most (then the rest of
    // the file is checked ahead of reading it).
    qsizetype holdLimit = qsizetype(64) << 20;
};

struct FileProblem {
    QString path;
    QString reason;
};

struct RunResult {
    bool ok = true;        // false: `error` says why; nothing of this run was put in place
    bool stopped = false;  // given up at the user's request
    QString error;
    QList<FileProblem> unreadable;  // extraction goes on without these files
    qint64 lidos = 0;
    qint64 okCount = 0;
    qint64 desprezados = 0;
    qsizetype unmappable = 0;  // characters written as "?" (not in Windows-1252)
    QStringList written;       // result files put in place
};

RunResult extractAddresses(const QStringList& files, const ExtractionOptions& options,
                           const ListaNegra& blackList, const QString& resultPath,
                           RunObserver& observer);

RunResult sumLists(const QStringList& files, int classificar, const ListaNegra& blackList,
                   const QString& result1Path, const QString& result2Path, RunObserver& observer);

RunResult exclusiveToFirst(const QStringList& files, int classificar, const ListaNegra& blackList,
                           const QString& result1Path, const QString& result2Path,
                           RunObserver& observer);

// Orders a list of operations 2 and 3 by the chosen option.
void Classificar_emails(QStringList& list, int classificar);

}  // namespace vintrop
