#include "middle/keyring/password_store.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

#include "db/address.h"
#include "db/engine.h"

namespace keyring {

QString databaseKey(const QString& location) {
    return QStringLiteral("Banco de dados %1").arg(db::serverKey(location));
}

void useKeptPassword(db::Address& address, PasswordStore& store) {
    if (!address.isServer() || !address.password().isEmpty()) return;
    try {
        db::Database::open(address);
    } catch (const db::Error& e) {
        if (e.kind() != db::ErrorKind::Password) return;
        if (const auto kept = store.find(databaseKey(address.text()))) address.setPassword(*kept);
    }
}

namespace {

// The keyring answers asynchronously; the caller waits for it here. A locked keyring answers
// once the user has unlocked it, so the wait is generous; a keyring that never answers counts
// as none.
constexpr int kKeyringWaitMs = 30000;

bool runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);  // never the plain settings file
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kKeyringWaitMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished) loop.exec();
    return finished;
}

// Whether an error means that no keyring answered (as opposed to "no such entry").
bool unreachable(QKeychain::Error e) {
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::OtherError || e == QKeychain::AccessDenied ||
           e == QKeychain::AccessDeniedByUser;
}

}  // namespace

PasswordStore::PasswordStore(QString service) : service_(std::move(service)) {}

std::optional<QString> PasswordStore::find(const QString& key) {
    if (auto it = memory_.constFind(key); it != memory_.constEnd()) return *it;
    if (keyringRuns_ == false) return std::nullopt;
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    if (!runJob(job)) {
        keyringRuns_ = false;
        return std::nullopt;
    }
    keyringRuns_ = !unreachable(job.error());
    if (job.error() != QKeychain::NoError) return std::nullopt;
    const QString password = job.textData();
    memory_.insert(key, password);
    return password;
}

bool PasswordStore::keep(const QString& key, const QString& password) {
    memory_.insert(key, password);
    if (keyringRuns_ == false) return false;
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key);
    job.setTextData(password);
    const bool ok = runJob(job) && job.error() == QKeychain::NoError;
    keyringRuns_ = ok;
    return ok;
}

void PasswordStore::forget(const QString& key) {
    memory_.remove(key);
    if (keyringRuns_ == false) return;
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    runJob(job);
}

}  // namespace keyring
