// libFuzzer target: any bytes through the CSV reader (encoding, delimiter, header, mapping) and
// the saving checks, and the writer's quoting and groups cell read back. A row is refused only
// without a name, and what is kept fits its columns, without control characters.
#include <QDate>
#include <cstdlib>

#include "permuto/source.h"
#include "permuto/fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const permuto::Fonte f = permuto::leFonte(bytes, {}, false);
    permuto::percorre(f, [](permuto::Registro&& r) {
        permuto_fuzz::checkStored(r.pessoa);
        return true;
    });
    // What we write, we read back cell for cell.
    for (const permuto::CsvRecord& r : permuto::readCsv(bytes).records) {
        QString line;
        permuto::appendCsvRecord(line, r.cells);
        const auto back = permuto::parseCsv(line, u',');
        bool blank = true;
        for (const QString& c : r.cells)
            if (!c.trimmed().isEmpty()) blank = false;
        if (!blank && (back.size() != 1 || back[0].cells != r.cells)) std::abort();
        // A groups cell we write reads back as the same names.
        for (const QString& cell : r.cells) {
            QStringList names;
            for (const QString& g : permuto::splitGroups(cell))
                if (!g.isEmpty()) names << g;
            const QString joined = permuto::joinGroups(names);
            if (joined.contains(QLatin1String(" ::: "))) continue;
            QStringList again;
            for (const QString& g : permuto::splitGroups(joined))
                if (!g.isEmpty()) again << g;
            if (again != names) std::abort();
        }
    }
    return 0;
}
