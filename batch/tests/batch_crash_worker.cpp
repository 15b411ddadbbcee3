// Runs one batch operation on a registry file and prints the count after every committed chunk,
// so that a test can kill it at any moment and compare the last count printed with the disk.
//   batch_crash_worker FILE delete|move|mark|check CHUNK
// delete: every person numbered at most half the highest number, ordered by name;
// move: every person, ordered by name, leaves group 1 and enters group 3;
// mark: the people numbered at most half the highest number, named by their e-mails in a file
//       beside the registry, are marked from that file, everybody unmarked first;
// check: prints the result of the integrity check.
#include <QCoreApplication>
#include <cstdio>

#include "batch/batch_engine.h"
#include "batch/file_operations.h"
#include "db/recordset.h"

namespace {

class Printer : public batch::BatchObserver {
  public:
    void counted(qint64 count) override {
        std::printf("done %lld\n", static_cast<long long>(count));
        std::fflush(stdout);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString op = QString::fromLatin1(argv[2]);
    const qint64 chunk = QByteArray(argv[3]).toLongLong();
    try {
        auto d = db::Database::open(path);
        if (op == QLatin1String("check")) {
            // The engine's integrity check: the file's indexes use the registry's own collation,
            // which the plain sqlcipher shell does not know.
            for (const QString& line : d->integrityCheck())
                std::printf("%s\n", line.toUtf8().constData());
            return 0;
        }
        qint64 highest = 0;
        {
            auto rs = d->openRecordset(QStringLiteral("select max(numero) from CLIENTES"),
                                       db::RecordsetType::Snapshot);
            highest = rs->value(0).toLongLong();
        }
        if (op == QLatin1String("mark")) {
            std::printf("start 0\n");  // the file is read by the run itself
            std::fflush(stdout);
            Printer printer;
            const batch::FileCounts c = batch::markFromFile(
                *d, batch::MarkOptions{path + QStringLiteral(".nomes.txt"), true}, &printer, chunk);
            std::printf("end %lld\n", static_cast<long long>(c.included));
            return c.ok() ? 0 : 1;
        }
        const QString sql = op == QLatin1String("delete")
                                ? QStringLiteral(
                                      "select * from CLIENTES where numero <= %1 "
                                      "order by nome")
                                      .arg(highest / 2)
                                : QStringLiteral("select * from CLIENTES order by nome");
        auto selection = d->openRecordset(sql, db::RecordsetType::Dynaset);
        db::NumberList list(*d, *selection);
        std::printf("start %lld\n", static_cast<long long>(list.count()));
        std::fflush(stdout);
        Printer printer;
        const batch::RunResult r =
            op == QLatin1String("delete")
                ? batch::deletePeople(*d, batch::Numbers::of(list), QString(), &printer, chunk)
                : batch::leaveAndEnter(*d, batch::Numbers::of(list), 1, 3, &printer, chunk);
        std::printf("end %lld\n", static_cast<long long>(r.counted));
        return r.ok() ? 0 : 1;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
