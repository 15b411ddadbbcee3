/*
 * Runs the duplicate finder over a registry from the command line and can score its proposals
 * against the copies a demo registry recorded. duplicados reads its options first, then opens the
 * database and refuses one without a CLIENTES table. Each proposal goes to standard output as
 * tab-separated numbers, score and reasons, while progress, timing and the evaluation go to
 * standard error, so the output can be piped on its own. For the evaluation, known copies and
 * proposals are both turned into pairs with the smaller number first, so a proposal counts as
 * right whichever way round it names the two people.
 */
#include "tools/duplicates_command.h"

#include <QElapsedTimer>
#include <QSet>
#include <cstdio>

#include "db/engine.h"
#include "dedupe/finder.h"
#include "tools/demo.h"
#include "tools/tenths_progress.h"

namespace tools {
namespace {

void err(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
void out(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
}

}  // namespace

int duplicados(const db::Address& address, const QStringList& options) {
    dedupe::Finder::Options o;
    bool evaluate = false;
    // Anything other than the two known options ends the run with exit code 1 before the database
    // is opened. A trailing --limiar with no value after it falls to the unknown-option branch.
    for (int i = 0; i < options.size(); ++i) {
        if (options[i] == QLatin1String("--limiar") && i + 1 < options.size()) {
            bool ok = false;
            o.threshold = options[++i].toInt(&ok);
            if (!ok || o.threshold < 0 || o.threshold > 100) {
                err(QStringLiteral("Limiar inválido: %1 (use um número de 0 a 100)")
                        .arg(options[i]));
                return 1;
            }
        } else if (options[i] == QLatin1String("--avaliar")) {
            evaluate = true;
        } else {
            err(QStringLiteral("Opção desconhecida: %1").arg(options[i]));
            return 1;
        }
    }
    auto db = db::Database::open(address);
    if (!db->hasTable(QStringLiteral("CLIENTES"))) {
        err(QStringLiteral("'%1' não é um banco de dados do Telmora: não tem a tabela CLIENTES.")
                .arg(address.shown()));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    TenthsProgress progress(QStringLiteral("%1 de %2 pessoas lidas..."));
    const QList<dedupe::Proposal> found = dedupe::Finder::findAll(*db, o, &progress);
    for (const dedupe::Proposal& p : found)
        out(QStringLiteral("%1\t%2\t%3\t%4")
                .arg(p.a)
                .arg(p.b)
                .arg(p.score)
                .arg(p.reasons.join(QStringLiteral("; "))));
    err(QStringLiteral("%1 propostas em %2 s.")
            .arg(found.size())
            .arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    if (evaluate) {
        // Against the copies a demo registry knows it holds.
        QSet<QPair<qint64, qint64>> truth;
        // Reading the copies table raises db::Error on a registry that has none. That becomes this
        // message and exit code 1, after the proposals have already been printed.
        try {
            for (const auto& c : demoCopies(*db))
                truth.insert(qMakePair(std::min(c.first, c.second), std::max(c.first, c.second)));
        } catch (const db::Error&) {
            err(QStringLiteral(
                "Este banco de dados não tem a lista de cópias de um banco de exemplo."));
            return 1;
        }
        qint64 right = 0;
        for (const dedupe::Proposal& p : found)
            if (truth.contains(qMakePair(std::min(p.a, p.b), std::max(p.a, p.b)))) ++right;
        // Worked example: 80 proposals, 60 of them known copies, out of 100 known copies, give
        // precision 60/80 = 0.75 and recall 60/100 = 0.6. An empty side counts as 1.0 instead of
        // dividing by zero.
        const double precision = found.isEmpty() ? 1.0 : double(right) / double(found.size());
        const double recall = truth.isEmpty() ? 1.0 : double(right) / double(truth.size());
        err(QStringLiteral("cópias conhecidas: %1; propostas certas: %2; precisão %3; revocação %4")
                .arg(truth.size())
                .arg(right)
                .arg(precision, 0, 'f', 4)
                .arg(recall, 0, 'f', 4));
    }
    return 0;
}

}  // namespace tools
