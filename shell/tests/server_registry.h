#pragma once
// A small registry on the test server for the programs under test: ANA (1), BIA (2), CAIO (3).
#include <QString>

#include "db/address.h"
#include "db/engine.h"
#include "db/schema.h"
#include "shell/testkit/program_fixture.h"

namespace server_test {

// Makes it at address; a password the login needs is given for the making only.
inline void makeRegistry(const QString& address, const QString& password = QString()) {
    db::Address at = db::Address::of(address);
    at.setPassword(password);
    person_test::Quiet quiet;
    if (!db::Cria_Banco(at, {}, quiet)) qFatal("no registry made on the server");
    auto d = db::Database::open(at);
    d->execute(
        QStringLiteral("insert into CLIENTES (numero,nome,nome_sem_acento,sel,status) values "
                       "(1,'ANA','ANA','N',''),(2,'BIA','BIA','N',''),(3,'CAIO','CAIO','N','')"));
    d->close();
}

}  // namespace server_test
