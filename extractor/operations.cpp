/*
 * Runs the three operations over a list of files and reports each through a RunResult and a
 * RunObserver. Extraction streams every file in parts through an Extrator into one ResultFile,
 * holding a file's output back until its text encoding is settled, so a wrong guess can be rolled
 * back and the file reread. Joining and exclusion read each file item by item with forEachItem,
 * build in-memory lists capped at kMaxListEntries, order them with Classificar_emails and write
 * result1 and then result2 through writeResult. A failure sets ok to false with a message, and a
 * stop request ends the run through stoppedRun.
 */
#include "extractor/operations.h"

#include <QHash>
#include <QSet>
#include <cstring>
#include <vector>

#include "extractor/field_reader.h"
#include "extractor/result_file.h"

namespace vintrop {

namespace {

QString quoted(const QString& path) {
    return QStringLiteral("\"") + path + QStringLiteral("\"");
}

QString cannotWrite(const ResultFile& file, const QString& path) {
    return QStringLiteral("Não foi possível gravar o arquivo %1 (%2).")
        .arg(quoted(path), file.errorString());
}

QString cannotRead(const FieldReader& reader, const QString& path) {
    return QStringLiteral(
               "Não foi possível ler o arquivo %1 (%2). A operação foi interrompida "
               "e nenhum resultado foi gravado.")
        .arg(quoted(path), reader.errorString());
}

QString overLimit(const QString& what, const QString& path) {
    return QStringLiteral(
               "A lista de %1 passaria de 100.000 entradas ao ler o arquivo %2. "
               "A operação foi interrompida e nenhum resultado foi gravado.")
        .arg(what, quoted(path));
}

// Replaces the whole RunResult, so counts gathered before the stop are dropped; ok and stopped
// both set let callers tell a user's stop from a failure.
RunResult stoppedRun() {
    RunResult r;
    r.ok = false;
    r.stopped = true;
    r.error = QStringLiteral("Operação interrompida.");
    return r;
}

// Reads the items of a file (fields without their surrounding blanks) and hands each to `take`,
// which returns false to stop. False when the file cannot be read or the run was stopped.
template <typename Take>
bool forEachItem(const QString& path, RunObserver& observer, RunResult& result, Take take) {
    FieldReader reader;
    // Each field is one item: one too long to hold is refused, never cut into several.
    reader.setRefuseLongFields(true);
    // An unopenable file fails the whole operation: the result carries the message and the caller
    // returns at once.
    if (!reader.open(path)) {
        result.ok = false;
        result.error = cannotRead(reader, path);
        return false;
    }
    Field field;
    // next() returns false both at the end and on a read error, and failed() below tells them
    // apart. Each field is decoded with the reader's encoding and trimmed before take sees it;
    // when take returns false this stops at once, and take must have set the result itself.
    while (reader.next(field)) {
        if (!take(trimBlanks(decodeText(field.bytes, reader.encoding())))) return false;
        observer.pulse();
        // Checked after each item, so a stop takes effect within one field.
        if (observer.stopRequested()) {
            result = stoppedRun();
            return false;
        }
    }
    if (reader.failed()) {
        result.ok = false;
        result.error = cannotRead(reader, path);
        return false;
    }
    return true;
}

// Opens, fills through writeLines, then commits; only a committed file is added to written.
// unmappable is added, not assigned, so it sums over both result files of one run.
bool writeResult(const QString& path, RunResult& result, const auto& writeLines) {
    ResultFile file;
    if (!file.open(path)) {
        result.ok = false;
        result.error = cannotWrite(file, path);
        return false;
    }
    writeLines(file);
    result.unmappable += file.unmappable();
    // A write error during writeLines is only reported here, by commit.
    if (!file.commit()) {
        result.ok = false;
        result.error = cannotWrite(file, path);
        return false;
    }
    result.written << path;
    return true;
}

}  // namespace

void Classificar_emails(QStringList& list, int classificar) {
    orderAddresses(list, classificar);
}

RunResult extractAddresses(const QStringList& files, const ExtractionOptions& options,
                           const ListaNegra& blackList, const QString& resultPath,
                           RunObserver& observer) {
    RunResult result;
    observer.Status(QStringLiteral("Abrindo arq. inicial - ") + options.arquivoInicial);
    // The single result file is opened before any input is read, so an unwritable result path
    // fails before any work is done; the output of every file goes into it.
    ResultFile out;
    if (!out.open(resultPath)) {
        result.ok = false;
        result.error = cannotWrite(out, resultPath);
        return result;
    }
    observer.Status(QStringLiteral("   Extraindo e-mails do arquivo."));
    const QByteArray separator = encodeWindows1252(options.textoSeparador);
    // k numbers parts across all files and only feeds the status lines.
    qint64 k = 0;
    // One 1 MiB buffer serves every part; swapping it into the Extrator and back avoids copying up
    // to 600,000 characters each time.
    QByteArray part(1 << 20, Qt::Uninitialized);
    // One part: search it, write what the black list lets through, count.
    const auto extractPart = [&](Extrator& extrator, TextEncoding encoding, qint64& fileLidos,
                                 qint64& fileOk) {
        observer.Status(QStringLiteral("   Extraindo parte ") + QString::number(k));
        extrator.string_Inicial.swap(part);
        extrator.encoding = encoding;
        qsizetype n;
        // In link mode only okCount moves; lidos stays unchanged for links.
        if (options.links) {
            extrator.Extrair_Links();
            n = extrator.Total_Links();
        } else {
            extrator.Extrair_Emails(options.classificar);
            n = extrator.Total_emails();
            result.lidos += n;
            fileLidos += n;
            observer.addCounts(n, 0, 0);
        }
        extrator.string_Inicial.swap(part);
        // Restores the buffer's full length, whose allocation the swap kept, before the next
        // readPart fills it.
        part.resize(part.capacity());
        observer.Status(QStringLiteral("   imprimindo parte") + QString::number(k));
        if (options.links) {
            for (const QString& link : extrator.links()) {
                if (!blackList.Nao_na_Lista_Negra(QStringView(link))) continue;
                out.write(link);
                if (options.separador)
                    out.writeAscii(separator);
                else
                    out.writeAscii("\r\n");
            }
        } else {
            // With an empty black list the per-address check is skipped altogether.
            const bool everyAddress = blackList.isEmpty();
            for (qsizetype i = 0; i < n; ++i) {
                // email(i) is ASCII bytes, written as they are with no Windows-1252 conversion.
                const QByteArrayView address = extrator.email(i);
                if (!everyAddress && !blackList.Nao_na_Lista_Negra(address)) continue;
                if (options.separador) {
                    out.writeAscii(address);
                    out.writeAscii(separator);
                } else {
                    out.writeAsciiLine(address);
                }
            }
        }
        // okCount rises by n, every item found, whether or not the black list then left it out of
        // the file.
        result.okCount += n;
        fileOk += n;
        observer.addCounts(0, n, 0);
    };

    for (const QString& path : files) {
        // A fresh Extrator per file, so nothing found in one file carries into the next.
        Extrator extrator;
        extrator.pulse = [&observer] { observer.pulse(); };
        // The file is read once, as UTF-8, checked as it comes. Should it turn out not to be
        // UTF-8, what was made of it is dropped and it is read again as Windows-1252; until its
        // encoding is certain, its results are held back.
        FieldReader reader;
        if (!reader.open(path, FieldReader::Detection::WhileReading)) {
            result.unreadable << FileProblem{path, reader.errorString()};
            continue;
        }
        reader.setCountUnits(false);
        // From here this file's output stays in memory; as long as nothing was released,
        // rollback() below can drop all of it.
        out.hold();
        // Remembered so that a reread numbers its parts from the same point.
        const qint64 firstPart = k;
        qint64 fileLidos = 0;
        qint64 fileOk = 0;
        bool readable = true;
        for (;;) {
            bool wrong = false;
            while (!reader.atEnd()) {
                ++k;
                observer.Status(QStringLiteral("   Preparando parte ") + QString::number(k));
                // A part: whole fields, each followed by a blank, up to 600,000 characters.
                part.resize(reader.readPart(part, kPartSize, [&observer] { observer.pulse(); }));
                if (observer.stopRequested()) {
                    out.discard();
                    return stoppedRun();
                }
                // Tested before extraction, so a part decoded with the wrong encoding is never
                // searched.
                if (reader.encodingWrong()) {
                    wrong = true;
                    break;
                }
                extractPart(extrator, reader.encoding(), fileLidos, fileOk);
                if (observer.stopRequested()) {
                    out.discard();
                    return stoppedRun();
                }
                // Held results may not grow without bound: settle the question now.
                if (out.held() > options.holdLimit && !reader.encodingSettled() &&
                    reader.settleEncoding() && reader.encodingWrong()) {
                    // Reached when more than holdLimit (64 MiB by default) is held, the reader
                    // checks the rest of the file in advance and finds UTF-8 wrong; the file is
                    // then reread at once instead of read to its end.
                    wrong = true;
                    break;
                }
                // release only lifts holding; the held bytes go out with the next write that
                // passes the flush size, or at commit.
                if (reader.encodingSettled()) out.release();
            }
            // The very last bytes may decide it too.
            if (!wrong && !reader.encodingWrong()) break;
            // Everything this file produced is still held, so rollback drops exactly it; its
            // counts are taken back from the result and, through negative addCounts, from the
            // observer. Example: 30 addresses found before the switch added 30 to lidos and
            // okCount, and 30 are taken back here.
            out.rollback();
            result.lidos -= fileLidos;
            result.okCount -= fileOk;
            observer.addCounts(-fileLidos, -fileOk, 0);
            fileLidos = fileOk = 0;
            k = firstPart;
            // When rereading as Windows-1252 cannot start, the file is listed as unreadable and
            // contributes nothing.
            if (!reader.restartAsWindows1252()) {
                readable = false;
                break;
            }
        }
        // Ends holding even when the loop left without releasing, so the buffer can flush again.
        out.release();
        // A failing file is listed and the run goes on with the next; what was already extracted
        // from it stays in the output.
        if (!readable || reader.failed())
            result.unreadable << FileProblem{path, reader.errorString()};
    }
    // Counted by the result file over the whole run, so it is assigned once here.
    result.unmappable = out.unmappable();
    // A write error at any point of the run surfaces only now.
    if (!out.commit()) {
        result.ok = false;
        result.error = cannotWrite(out, resultPath);
        return result;
    }
    result.written << resultPath;
    return result;
}

// An item passing the black list is kept the first time its exact text is seen and goes to the
// repeated list each later time. Example: files with items a, b and b, a, c give kept a, b, c and
// repeated b, a, with lidos 5, okCount 3 and desprezados 2. Black-listed items are skipped without
// being counted.
RunResult sumLists(const QStringList& files, int classificar, const ListaNegra& blackList,
                   const QString& result1Path, const QString& result2Path, RunObserver& observer) {
    RunResult result;
    QStringList kept;
    QSet<QString> held;
    QStringList repeated;
    for (const QString& path : files) {
        const bool read = forEachItem(path, observer, result, [&](const QString& item) {
            if (!blackList.Nao_na_Lista_Negra(QStringView(item))) return true;
            ++result.lidos;
            if (held.contains(item)) {
                // Each list stops at 100,000 entries; going past either ends the run with nothing
                // written.
                if (repeated.size() >= kMaxListEntries) {
                    result.ok = false;
                    result.error = overLimit(QStringLiteral("e-mails repetidos"), path);
                    return false;
                }
                repeated.append(item);
                ++result.desprezados;
                observer.addCounts(1, 0, 1);
            } else {
                if (kept.size() >= kMaxListEntries) {
                    result.ok = false;
                    result.error = overLimit(QStringLiteral("e-mails"), path);
                    return false;
                }
                kept.append(item);
                held.insert(item);
                ++result.okCount;
                observer.addCounts(1, 1, 0);
            }
            return true;
        });
        // An unreadable file or a stop ends the operation before any result is written.
        if (!read) return result;
    }
    Classificar_emails(kept, classificar);
    // result2 is written only once result1 is in place; should result2 fail, result1 stays listed
    // in written.
    if (!writeResult(result1Path, result, [&](ResultFile& f) {
            for (const QString& e : kept) f.writeLine(e);
        }))
        return result;
    writeResult(result2Path, result, [&](ResultFile& f) {
        f.writeLine(QStringLiteral("Repetidos:") + QString::number(repeated.size()));
        for (const QString& e : repeated) f.writeLine(e);
    });
    return result;
}

// Keeps the first file's items that no later file holds. Example: a first file a, b, a and a
// second b, c, b leave only a, with lidos 6, okCount 1 and desprezados 5 (the repeated a, 2 for
// the match on b, then c and the second b).
RunResult exclusiveToFirst(const QStringList& files, int classificar, const ListaNegra& blackList,
                           const QString& result1Path, const QString& result2Path,
                           RunObserver& observer) {
    RunResult result;
    QStringList kept;
    std::vector<bool> removed;
    QHash<QString, qsizetype> live;  // entries of `kept` not removed, by text
    QStringList dropped;
    // No files: an empty, successful result and nothing written.
    if (files.isEmpty()) return result;

    const QString& first = files.first();
    // In the first file, black-listed items count as read but are neither kept nor dropped;
    // repeats count as dropped.
    bool read = forEachItem(first, observer, result, [&](const QString& item) {
        ++result.lidos;
        if (!blackList.Nao_na_Lista_Negra(QStringView(item))) {
            observer.addCounts(1, 0, 0);
            return true;
        }
        if (live.contains(item)) {
            ++result.desprezados;
            observer.addCounts(1, 0, 1);
            return true;
        }
        if (kept.size() >= kMaxListEntries) {
            result.ok = false;
            result.error = overLimit(QStringLiteral("e-mails"), first);
            return false;
        }
        // live maps each still-kept text to its index in kept and removed, so a match is found and
        // marked in constant time while kept keeps the first file's order.
        live.insert(item, kept.size());
        kept.append(item);
        removed.push_back(false);
        ++result.okCount;
        observer.addCounts(1, 1, 0);
        return true;
    });
    if (!read) return result;

    for (qsizetype f = 1; f < files.size(); ++f) {
        // Later files are not checked against the black list; every item counts as read and at
        // least once as dropped.
        read = forEachItem(files[f], observer, result, [&](const QString& item) {
            ++result.lidos;
            const auto it = live.find(item);
            if (it != live.end()) {
                // Entries of `kept` are unique, so at most one can match.
                removed[it.value()] = true;
                live.erase(it);
                dropped.append(item);
                --result.okCount;
                // Both the kept entry and this item count as dropped, and okCount loses the entry.
                // A later item with the same text finds nothing in live and counts once.
                result.desprezados += 2;
                observer.addCounts(1, -1, 2);
            } else {
                ++result.desprezados;
                observer.addCounts(1, 0, 1);
            }
            return true;
        });
        if (!read) return result;
    }

    QStringList remaining;
    // live holds exactly the entries not removed, so this is the final size.
    remaining.reserve(live.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (!removed[i]) remaining.append(kept[i]);
    Classificar_emails(remaining, classificar);

    if (!writeResult(result1Path, result, [&](ResultFile& f) {
            f.writeLine(QStringLiteral("Exclusivos do primeiro arquivo:"));
            qsizetype total = 0;
            for (const QString& e : remaining) {
                // Items left empty after trimming are neither written nor counted in total.
                if (e.isEmpty()) continue;
                f.writeLine(e);
                ++total;
            }
            f.writeLine(QStringLiteral("total:") + QString::number(total));
        }))
        return result;
    writeResult(result2Path, result, [&](ResultFile& f) {
        f.writeLine(QStringLiteral("Foram desprezados:") + QString::number(dropped.size()));
        for (const QString& e : dropped) f.writeLine(e);
    });
    return result;
}

}  // namespace vintrop
