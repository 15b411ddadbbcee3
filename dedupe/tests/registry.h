/*
 * Builds throwaway customer registries for the tests. location picks a file inside the temporary
 * directory, or, when onServer holds, a fresh database address on the server. make creates the
 * schema there through Cria_Banco, gathering its messages in Quiet so a failure can print them,
 * then inserts the given people in one transaction and hands back the open database.
 */
#pragma once
// A small registry for the duplicate finder's tests, on a file or (TELMORA_DB_ENGINE=postgresql)
// on the test server.
#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include "db/engine.h"
#include "db/feedback.h"
#include "db/schema.h"
#include "db/statement.h"

namespace registry {

inline bool onServer() {
    return qEnvironmentVariable("TELMORA_DB_ENGINE") == QLatin1String("postgresql");
}

inline QString location(const QTemporaryDir& dir, const QString& name) {
    if (!onServer()) return dir.filePath(name);
    const QString base = qEnvironmentVariable("TELMORA_PG_ADDRESS");
    if (base.isEmpty()) qFatal("TELMORA_DB_ENGINE=postgresql needs TELMORA_PG_ADDRESS");
    // The process id and this per-process counter give each call its own name, e.g. process 4242
    // gets dd4242_1 and then dd4242_2.
    static int n = 0;
    return base + QStringLiteral("/dd%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

struct Quiet : db::Feedback {
    QStringList messages;
    void message(const QString& text) override { messages << text; }
};

struct Person {
    int numero;
    QString nome, email, ddd, celular, telefone1;
    QDate nascimento;
    QString cep, casa;
};

inline void add(db::Database& d, const Person& p) {
    // nome_sem_acento receives the same ?2 as nome, sel is always 'N', and an invalid birth date
    // is stored as null.
    db::execute(d,
                QStringLiteral("insert into CLIENTES (numero, nome, nome_sem_acento, email, ddd, "
                               "celular, telefone1, dtnascimento, cep, numero_casa, sel) values "
                               "(?1, ?2, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'N')"),
                {p.numero, p.nome, p.email, p.ddd, p.celular, p.telefone1,
                 p.nascimento.isValid() ? QVariant(p.nascimento) : QVariant(), p.cep, p.casa});
}

inline std::unique_ptr<db::Database> make(const QTemporaryDir& dir, const QList<Person>& people,
                                          const QString& name = QStringLiteral("r.dbk")) {
    Quiet q;
    const QString where = location(dir, name);
    if (!db::Cria_Banco(where, {}, q)) qFatal("Cria_Banco: %s", qPrintable(q.messages.join(' ')));
    auto d = db::Database::open(where);
    db::Transaction tx(*d);
    for (const Person& p : people) add(*d, p);
    tx.commit();
    return d;
}

}  // namespace registry
