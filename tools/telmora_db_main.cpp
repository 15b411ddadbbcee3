// telmora-db: create, query and fill registry databases from the command line.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "db/address.h"
#include "db/connection.h"
#include "db/dialect.h"
#include "db/feedback.h"
#include "db/journal.h"
#include "db/recordset.h"
#include "db/schema.h"
#include "db/transfer.h"
#include "middle/keyring/password_store.h"
#include "tools/copy_photos.h"
#include "tools/demo.h"
#include "tools/duplicates_command.h"
#include "tools/tenths_progress.h"

namespace {

// Messages and errors go to standard error in the local 8-bit encoding. Results go to standard
// output in UTF-8, one line per call, so the two streams can be separated.
void err(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
void out(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

// To the output when asked for, to the error stream after a mistake.
void printUsage(void (*print)(const QString&)) {
    print(QStringLiteral(
        "Uso:\n"
        "  telmora-db nova ARQ            cria um banco de dados vazio\n"
        "  telmora-db copiar ORIGEM DESTINO  copia um banco de dados inteiro para um novo\n"
        "  telmora-db sql ARQ \"INSTRUÇÃO\"  executa uma instrução SQL\n"
        "  telmora-db conta ARQ \"SELECT\"  abre a seleção como as janelas e conta as pessoas\n"
        "  telmora-db demo ARQ N [--duplicados P]  cria um banco de dados com N pessoas de\n"
        "                                 exemplo (e cópias de P% delas, com variações)\n"
        "  telmora-db atualiza ARQ        atualiza um banco de dados de versão anterior\n"
        "  telmora-db verifica ARQ        verifica a integridade do banco de dados\n"
        "  telmora-db historico ARQ [NUMERO]  lista as operações, ou as mudanças de uma pessoa\n"
        "  telmora-db desfazer ARQ OPERACAO  desfaz uma operação do histórico\n"
        "  telmora-db duplicados ARQ [--limiar N]  lista as pessoas que podem estar repetidas\n"
        "  telmora-db -h | --help         mostra esta ajuda e sai\n"
        "  telmora-db --version           mostra a versão e sai\n"
        "ARQ, ORIGEM e DESTINO são arquivos \".dbk\" ou bancos de dados num servidor\n"
        "PostgreSQL: postgresql://usuario@servidor:porta/nome"));
}

// Prints the usage to standard error and returns 1, so every caller can return it directly as the
// exit code.
int usage() {
    printUsage(err);
    return 1;
}

// Turns the engine's messages and progress into lines on standard error; progress reads as the
// step's name followed by done/total, such as "what 3/10".
class StderrFeedback : public db::Feedback {
  public:
    void message(const QString& text) override { err(text); }
    void progress(const QString& what, int done, int total) override {
        err(QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total));
    }
};

// Builds the new database beside its name and puts it in place only when it is whole, so a run
// cut short never leaves a file that looks like a registry.
int nova(const db::Address& address) {
    const QString& path = address.text();
    if (path.isEmpty()) {
        err(QStringLiteral("Informe o nome do arquivo do novo banco de dados."));
        return 1;
    }
    StderrFeedback feedback;
    // A server address skips the existence check and the ".parcial" file below, since no local
    // file is involved.
    if (address.isServer()) {
        // On a server the database is made whole in one transaction by Cria_Banco.
        return db::Cria_Banco(address, {}, feedback) ? 0 : 1;
    }
    if (QFileInfo::exists(path)) {
        err(QStringLiteral("Já existe Banco de Dados com este nome, tente de novo."));
        return 1;
    }
    // A partial file left by an earlier interrupted run is deleted first, so the new database is
    // built from nothing.
    const QString part = path + QStringLiteral(".parcial");
    QFile::remove(part);
    if (!db::Cria_Banco(part, {}, feedback)) {
        QFile::remove(part);
        return 1;
    }
    // The name is checked again because it may have appeared while the database was being built.
    // QFile::rename also fails rather than overwrite an existing file; in either case the partial
    // file is removed.
    if (QFileInfo::exists(path) || !QFile::rename(part, path)) {
        QFile::remove(part);
        err(QStringLiteral("Não foi possível gravar '%1'.").arg(path));
        return 1;
    }
    return 0;
}

// Opens the file as Telmora does, which brings an older file up to date once.
int atualiza(const db::Address& address) {
    // Opening the database is the whole update. It is closed at once, and only a failed open gives
    // exit code 1.
    StderrFeedback feedback;
    db::Connection connection(feedback);
    if (!connection.Abre_Banco(address)) return 1;
    connection.Fecha_Banco();
    return 0;
}

int verifica(const db::Address& address) {
    const QString& path = address.text();
    // The engine takes an empty file for an empty database, sound and "ok": not a registry.
    if (address.isFile() && QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        err(QStringLiteral("O arquivo '%1' está vazio: não é um banco de dados do Telmora.")
                .arg(path));
        return 1;
    }
    // A copy to a server cut short lives under a name of its own, never under the one asked for.
    if (address.isServer()) {
        // A server copy counts as incomplete in two cases: the name given is itself an
        // "__incompleto" one, or the name given is missing while its incomplete copy exists.
        const bool incomplete = address.databaseName().endsWith(QLatin1String("__incompleto"));
        if (incomplete || (!db::serverDatabaseExists(address) &&
                           db::serverDatabaseExists(db::incompleteCopyOf(address)))) {
            err(QStringLiteral("O banco de dados '%1' está incompleto: uma cópia para o servidor "
                               "foi interrompida. Rode \"telmora-db copiar\" de novo.")
                    .arg(address.shown()));
            return 1;
        }
    }
    auto db = db::Database::open(address);
    if (!db->hasTable(QStringLiteral("CLIENTES"))) {
        err(QStringLiteral("'%1' não é um banco de dados do Telmora: não tem a tabela CLIENTES.")
                .arg(address.shown()));
        return 1;
    }
    // The exit code is 0 only when the check reports exactly one line, "ok"; any other list is
    // printed in full and gives 1.
    const QStringList problems = db->integrityCheck();
    for (const QString& p : problems) out(p);
    return problems == QStringList{QStringLiteral("ok")} ? 0 : 1;
}

// Formats one value for the tab-separated output. Null or invalid values print as empty. A date at
// midnight prints only dd/MM/yyyy, while any other time adds HH:mm:ss. Doubles use 15 significant
// digits, so 0.1 prints as "0.1" without a long binary tail.
QString cell(const db::Field& f, const QVariant& v) {
    if (v.isNull() || !v.isValid()) return QString();
    if (f.type == db::Date && v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        QString s = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        if (dt.time() != QTime(0, 0))
            s += QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// Opens a statement as the windows open a selection (a dynaset through the adapter, with its
// translation and plan steering) and prints how many people it holds.
int conta(const db::Address& address, const QString& statement) {
    auto db = db::Database::open(address);
    // The internal indexes are ensured before the statement is opened, so the count follows the
    // same path the windows take.
    db::ensureInternalIndexes(*db);
    auto rs = db->openRecordset(statement, db::RecordsetType::Dynaset);
    out(QString::number(rs->recordCount()));
    return 0;
}

// Copies a whole database into a new one, file to server or server to file (or file to file):
// every table, in chunked transactions, and the counts of both compared at the end.
int copiar(const db::Address& source, const db::Address& destination) {
    // Copying a database onto itself is refused before anything is opened or removed.
    if (source == destination) {
        err(QStringLiteral("A origem e o destino são o mesmo banco de dados."));
        return 1;
    }
    if (source.isFile() && !QFileInfo::exists(source.text())) {
        err(QStringLiteral("Banco de dados não encontrado: %1").arg(source.shown()));
        return 1;
    }
    // Only a file destination can be checked here. A server destination is checked after the
    // source is open.
    const bool toServer = destination.isServer();
    if (!toServer && QFileInfo::exists(destination.text())) {
        err(QStringLiteral("Já existe Banco de Dados com este nome, tente de novo."));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    auto from = db::Database::open(source);
    // Built beside its name and given it only when whole: a file under ".parcial", a server
    // database under "__incompleto" (what an interrupted copy left there is begun again).
    const db::Address target =
        toServer ? db::incompleteCopyOf(destination)
                 : db::Address::of(destination.text() + QStringLiteral(".parcial"));
    // A complete server database under the destination name is never replaced. A leftover
    // "__incompleto" database is dropped so the copy starts over.
    if (toServer) {
        if (db::serverDatabaseExists(destination)) {
            err(QStringLiteral("O banco de dados '%1' já existe no servidor: uma cópia completa "
                               "nunca é substituída.")
                    .arg(destination.shown()));
            return 1;
        }
        if (db::serverDatabaseExists(target)) {
            err(QStringLiteral("Uma cópia interrompida antes ('%1') foi descartada; a cópia "
                               "recomeça.")
                    .arg(target.shown()));
            db::dropServerDatabase(target);
        }
    } else {
        // A leftover ".parcial" file from an interrupted run is removed, so the new file is built
        // from nothing.
        QFile::remove(target.text());
    }
    StderrFeedback feedback;
    // If creation fails, only a local partial file is cleaned up; nothing else has been made yet.
    if (!db::Cria_Banco(target, {}, feedback)) {
        if (!toServer) QFile::remove(target.text());
        return 1;
    }
    QList<db::TableCount> counts;
    tools::PhotoCount photos;
    try {
        auto to = db::Database::open(target);
        // A copy is made whole here: its rows are nobody's change.
        db::Unjournaled quiet(*to);
        tools::TenthsProgress progress(QStringLiteral("%1 de %2 registros copiados..."));
        counts = db::copyDatabase(*from, *to, &progress);
        // The photos go with the people: a file's folder into the server, the server's into the
        // folder beside the new file.
        photos = tools::copyPhotos(source, *from, destination, *to, err);
        // The new database is closed before the counts are compared and before it is renamed into
        // place.
        to->close();
    } catch (const db::Error& e) {
        // On a file, the partial copy is deleted. On a server, the incomplete database stays under
        // its own name, and the next run drops it and begins again.
        if (!toServer) QFile::remove(target.text());
        err(QStringLiteral("Erro ao copiar: %1").arg(e.description()));
        if (toServer)
            err(QStringLiteral("A cópia ficou incompleta em '%1'; o banco de dados '%2' não foi "
                               "criado. Rode o mesmo comando de novo para recomeçar.")
                    .arg(target.shown(), destination.shown()));
        return 1;
    }
    // A single mismatch fails the copy. For example, a table with 1000 rows at the source and 999
    // at the destination means a local partial file is deleted, the server copy stays incomplete,
    // and the exit code is 1.
    bool same = true;
    out(QStringLiteral("tabela\torigem\tdestino"));
    for (const db::TableCount& c : counts) {
        out(QStringLiteral("%1\t%2\t%3").arg(c.table).arg(c.source).arg(c.destination));
        same = same && c.source == c.destination;
    }
    out(QStringLiteral("fotos\t%1\t%2").arg(photos.source).arg(photos.destination));
    same = same && photos.source == photos.destination;
    if (!same) {
        if (!toServer) QFile::remove(target.text());
        err(QStringLiteral("As contagens diferem: a cópia não está completa."));
        return 1;
    }
    if (toServer) {
        try {
            // The server database takes its real name only after every table and photo count
            // matched, so a database under the requested name is always complete.
            db::renameServerDatabase(target, destination.databaseName());
        } catch (const db::Error& e) {
            err(QStringLiteral("A cópia está completa em '%1', mas não pôde receber o nome "
                               "'%2': %3")
                    .arg(target.shown(), destination.shown(), e.description()));
            return 1;
        }
    } else if (QFileInfo::exists(destination.text()) ||
               !QFile::rename(target.text(), destination.text())) {
        // If the destination appeared in the meantime or the rename failed, the complete copy is
        // discarded rather than left under the partial name.
        QFile::remove(target.text());
        err(QStringLiteral("Não foi possível gravar '%1'.").arg(destination.shown()));
        return 1;
    }
    err(QStringLiteral("Cópia completa em %1 s.").arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    return 0;
}

int runSql(const db::Address& address, const QString& statement) {
    // The cipher's pragmas, whatever surrounds them, are refused by the engine as it reads the
    // statement, before they could act.
    auto db = db::Database::open(address);
    // The statement runs inside a journal operation of kind kSql, described by at most its first
    // 200 characters. op lives until the function returns, so it spans the whole execution.
    db::Operation op(*db, db::operation::kSql, statement.left(200));
    // A SELECT prints a header of field names, then one tab-separated row per record. Any other
    // statement prints the number that execute returns.
    if (db::dialect::analyse(statement).isSelect) {
        auto rs = db->openRecordset(statement, db::RecordsetType::Snapshot);
        QStringList header;
        for (int i = 0; i < rs->fieldCount(); ++i) header << rs->field(i).name;
        out(header.join(QLatin1Char('\t')));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < rs->fieldCount(); ++i) row << cell(rs->field(i), rs->value(i));
            out(row.join(QLatin1Char('\t')));
        }
    } else {
        out(QString::number(db->execute(statement)));
    }
    return 0;
}

QString whenText(const QDateTime& when) {
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The operations, newest first; or one person's changes.
int historico(const db::Address& address, const QString& person) {
    auto db = db::Database::open(address);
    // Without a journal there is nothing to list, so the run ends with exit code 1.
    if (!db::journal::enabled(*db)) {
        err(QStringLiteral("Este banco de dados não guarda o histórico."));
        return 1;
    }
    if (person.isEmpty()) {
        out(
            QStringLiteral("operação\tquando\tusuário\tcomputador\ttipo\tdescrição\tmudanças\t"
                           "pessoas\tsituação"));
        // At most 1000 operations are listed, newest first.
        for (const db::journal::OperationRow& o : db::journal::operations(*db, 1000)) {
            QString state;
            // The "undone by" state takes precedence over "undoes". An operation with neither has
            // an empty state column.
            if (o.undoneBy)
                state = QStringLiteral("desfeita pela operação %1").arg(o.undoneBy);
            else if (o.undoes)
                state = QStringLiteral("desfaz a operação %1").arg(o.undoes);
            out(QStringList{QString::number(o.id), whenText(o.when), o.user, o.computer, o.kind,
                            o.description, QString::number(o.changes), QString::number(o.people),
                            state}
                    .join(QLatin1Char('\t')));
        }
        return 0;
    }
    bool ok = false;
    // The optional second argument must be a whole number; anything else ends with exit code 1
    // before any row is printed.
    const qint64 numero = person.toLongLong(&ok);
    if (!ok) {
        err(QStringLiteral("Número de pessoa inválido: %1").arg(person));
        return 1;
    }
    out(QStringLiteral("quando\toperação\ttipo\tusuário\ttabela\tmudança\tcampo\tantes\tdepois"));
    for (const db::journal::ChangeRow& c : db::journal::personChanges(*db, numero)) {
        // The journal's action codes are "I" for inclusion and "D" for deletion. Any other code is
        // shown as an alteration.
        const QString action = c.action == QLatin1String("I")   ? QStringLiteral("inclusão")
                               : c.action == QLatin1String("D") ? QStringLiteral("exclusão")
                                                                : QStringLiteral("alteração");
        out(QStringList{whenText(c.when), QString::number(c.operation), c.kind, c.user, c.table,
                        action, c.field, c.before, c.after}
                .join(QLatin1Char('\t')));
    }
    return 0;
}

int desfazer(const db::Address& address, const QString& operation) {
    bool ok = false;
    const qint64 id = operation.toLongLong(&ok);
    // Zero, negative and non-numeric ids are refused before the database is opened.
    if (!ok || id <= 0) {
        err(QStringLiteral("Número de operação inválido: %1").arg(operation));
        return 1;
    }
    auto db = db::Database::open(address);
    const db::journal::UndoResult r = db::journal::undo(*db, id, [](qint64 done, qint64 total) {
        err(QStringLiteral("Desfazendo %1/%2").arg(done).arg(total));
    });
    // People changed by later operations are left as they are and listed on standard output. The
    // exit code stays 0 even then.
    if (!r.conflicts.isEmpty()) {
        QStringList people;
        for (qint64 n : r.conflicts) people << QString::number(n);
        out(QStringLiteral("Pessoas alteradas por operações posteriores, deixadas como estão: %1")
                .arg(people.join(QStringLiteral(", "))));
    }
    // A zero operation in the result means the undo changed nothing, so no new operation exists to
    // report.
    if (r.operation)
        out(QStringLiteral("Operação %1 desfeita pela operação %2: %3 mudanças restauradas.")
                .arg(id)
                .arg(r.operation)
                .arg(r.restored));
    else
        out(QStringLiteral("Nada a desfazer na operação %1.").arg(id));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program's own name is dropped, so args[0] is the command and args[1] its first argument.
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString command = args.value(0);
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        printUsage(out);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        out(QStringLiteral("telmora-db " TELMORA_VERSION));
        return 0;
    }
    // Any other argument starting with a dash is an unknown option. It gets its own message
    // followed by the usage.
    if (command.startsWith(QLatin1Char('-'))) {
        err(QStringLiteral("telmora-db: opção desconhecida: %1\n").arg(command));
        return usage();
    }
    // A db::Error from any command becomes its description on standard error and exit code 1.
    try {
        // A server database that asks for a password: the one the program keeps, if any.
        // Every address given is read once here and passed on.
        keyring::PasswordStore kept;
        // Each call parses one argument as an address and applies the kept password to it. copiar
        // calls it twice, once for each address.
        auto address = [&](int i) {
            db::Address a = db::Address::of(args.value(i));
            keyring::useKeptPassword(a, kept);
            return a;
        };
        // Each command requires an exact number of arguments. A wrong count matches nothing and
        // falls through to the usage at the end.
        if (command == QLatin1String("nova") && args.size() == 2) return nova(address(1));
        if (command == QLatin1String("atualiza") && args.size() == 2) return atualiza(address(1));
        if (command == QLatin1String("verifica") && args.size() == 2) return verifica(address(1));
        if (command == QLatin1String("sql") && args.size() == 3) return runSql(address(1), args[2]);
        if (command == QLatin1String("historico") && (args.size() == 2 || args.size() == 3))
            return historico(address(1), args.value(2));
        if (command == QLatin1String("desfazer") && args.size() == 3)
            return desfazer(address(1), args[2]);
        if (command == QLatin1String("conta") && args.size() == 3)
            return conta(address(1), args[2]);
        if (command == QLatin1String("copiar") && args.size() == 3)
            return copiar(address(1), address(2));
        // Everything after the address is handed to duplicados as its options, which it checks
        // itself.
        if (command == QLatin1String("duplicados") && args.size() >= 2)
            return tools::duplicados(address(1), args.mid(2));
        // demo accepts either "demo ARQ N" alone or "demo ARQ N --duplicados P"; any other shape
        // falls through to the usage.
        if (command == QLatin1String("demo") &&
            (args.size() == 3 || (args.size() == 5 && args[3] == QLatin1String("--duplicados")))) {
            bool ok = false;
            const int n = args[2].toInt(&ok);
            if (!ok || n < 0) {
                err(QStringLiteral("Número de pessoas inválido: %1").arg(args[2]));
                return 1;
            }
            // With no --duplicados, ok still holds true from reading N, so percent is 0 and the
            // check passes. A P outside 0 to 100, or one that is not a number, is refused.
            const double percent = args.size() == 5 ? args[4].toDouble(&ok) : 0;
            if (!ok || percent < 0 || percent > 100) {
                err(QStringLiteral("Porcentagem de cópias inválida: %1").arg(args.value(4)));
                return 1;
            }
            QElapsedTimer t;
            t.start();
            // Progress is reported only at every multiple of 100000 people.
            tools::makeDemo(args[1], n, [&](int done) {
                if (done % 100000 == 0) err(QStringLiteral("%1 pessoas...").arg(done));
            });
            err(QStringLiteral("%1 pessoas gravadas em %2 s.")
                    .arg(n)
                    .arg(t.elapsed() / 1000.0, 0, 'f', 1));
            if (percent > 0) {
                // The finished registry is opened again to add the copies, then optimized once
                // they are in.
                auto db = db::Database::open(args[1]);
                const int copies = tools::addDemoDuplicates(*db, percent);
                db->optimize();
                err(QStringLiteral("%1 cópias com variações acrescentadas.").arg(copies));
            }
            return 0;
        }
    } catch (const db::Error& e) {
        err(e.description());
        return 1;
    }
    // Reached when no command matched both its name and its argument count.
    return usage();
}
