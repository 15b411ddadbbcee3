// telmora-db: create, query and fill registry databases from the command line.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "tools/demo.h"
#include "db/dialect.h"
#include "db/feedback.h"
#include "db/recordset.h"
#include "db/schema.h"

namespace {

void err(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
void out(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

int usage() {
    err(QStringLiteral(
        "Uso:\n"
        "  telmora-db nova ARQ            cria um banco de dados vazio\n"
        "  telmora-db sql ARQ \"INSTRUÇÃO\"  executa uma instrução SQL\n"
        "  telmora-db conta ARQ \"SELECT\"  abre a seleção como as janelas e conta as pessoas\n"
        "  telmora-db demo ARQ N          cria um banco de dados com N pessoas de exemplo"));
    return 1;
}

class StderrFeedback : public db::Feedback {
  public:
    void message(const QString& text) override { err(text); }
};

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
int conta(const QString& path, const QString& statement) {
    auto db = db::Database::open(path);
    db::ensureInternalIndexes(*db);
    auto rs = db->openRecordset(statement, db::RecordsetType::Dynaset);
    out(QString::number(rs->recordCount()));
    return 0;
}

int runSql(const QString& path, const QString& statement) {
    auto db = db::Database::open(path);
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString command = args.value(0);
    try {
        if (command == QLatin1String("nova") && args.size() == 2) {
            if (QFile::exists(args[1])) {
                err(QStringLiteral("Já existe Banco de Dados com este nome, tente de novo."));
                return 1;
            }
            StderrFeedback feedback;
            if (!db::Cria_Banco(args[1], {}, feedback)) {
                QFile::remove(args[1]);  // nothing half-written
                return 1;
            }
            return 0;
        }
        if (command == QLatin1String("sql") && args.size() == 3) return runSql(args[1], args[2]);
        if (command == QLatin1String("conta") && args.size() == 3) return conta(args[1], args[2]);
        if (command == QLatin1String("demo") && args.size() == 3) {
            bool ok = false;
            const int n = args[2].toInt(&ok);
            if (!ok || n < 0) {
                err(QStringLiteral("Número de pessoas inválido: %1").arg(args[2]));
                return 1;
            }
            QElapsedTimer t;
            t.start();
            tools::makeDemo(args[1], n, [&](int done) {
                if (done % 100000 == 0) err(QStringLiteral("%1 pessoas...").arg(done));
            });
            err(QStringLiteral("%1 pessoas gravadas em %2 s.")
                    .arg(n)
                    .arg(t.elapsed() / 1000.0, 0, 'f', 1));
            return 0;
        }
    } catch (const db::Error& e) {
        err(e.description());
        return 1;
    }
    return usage();
}
