// Repairs and compacts the database given, for the test that kills it half-way.
#include <QCoreApplication>

#include "db/engine.h"
#include "shell/file_commands.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    try {
        shell::repairAndCompact(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    } catch (const db::Error&) {
        return 1;
    }
    return 0;
}
