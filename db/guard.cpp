#include "db/guard.h"

#include <strings.h>

#include <cstring>

#include "db/sqlite_stmt.h"

namespace db::guard {
namespace {

// Which rule refused last. refused() gives None and Other the same generic text.
enum class Reason { None, Cipher, Marks, Other };

// The engine prepares on the thread that asks; what the guard saw last is kept per thread.
thread_local int ownDepth = 0;
thread_local Reason lastReason = Reason::None;
thread_local QString lastDetail;

bool cipherName(const char* name) {
    if (!name) return false;
    static const char* const exact[] = {"key",      "rekey",         "hexkey",
                                        "hexrekey", "textkey",       "textrekey",
                                        "kdf_iter", "fast_kdf_iter", "activate_extensions"};
    for (const char* e : exact)
        if (strcasecmp(name, e) == 0) return true;
    return strncasecmp(name, "cipher", 6) == 0 || strncasecmp(name, "rekey_", 6) == 0;
}

int authorize(void* data, int action, const char* a, const char* b, const char* /*schema*/,
              const char* inner) {
    // A depth above zero means an engine statement is being prepared on this thread, so every
    // action passes, even marks reads.
    if (ownDepth > 0) return SQLITE_OK;
    switch (action) {
        case SQLITE_PRAGMA:
            if (cipherName(a)) {
                lastReason = Reason::Cipher;
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            // The cipher's own export writes a whole database with another key.
            if (b && strncasecmp(b, "sqlcipher", 9) == 0) {
                lastReason = Reason::Cipher;
                return SQLITE_DENY;
            }
            return SQLITE_OK;
        case SQLITE_READ: {
            const auto* state = static_cast<const State*>(data);
            // data is the State given to install(). Without it, or when the marks are not apart,
            // every read passes.
            if (!state || !state->marksApart || !a || !b) return SQLITE_OK;
            if (strcasecmp(b, "sel") != 0 || strcasecmp(a, "CLIENTES") != 0) return SQLITE_OK;
            // The triggers that keep the marks table in step read the new mark.
            if (inner && strncmp(inner, "telmora_", 8) == 0) return SQLITE_OK;
            lastReason = Reason::Marks;
            return SQLITE_DENY;
        }
        default:
            return SQLITE_OK;
    }
}

}  // namespace

// SQLite keeps only the pointer, so the State must live as long as the authorizer stays set. The
// const is cast away only because the callback data is void*.
void install(sqlite3* handle, const State* state) {
    sqlite3_set_authorizer(handle, authorize, const_cast<State*>(state));
}

// A count rather than a flag, so nested scopes keep passing until the outermost one ends.
EngineOwn::EngineOwn() {
    ++ownDepth;
}
EngineOwn::~EngineOwn() {
    --ownDepth;
}

void clear() {
    lastReason = Reason::None;
}
bool refusedSince() {
    return lastReason != Reason::None;
}

// The reason is reset before throwing, so the next statement starts clean. The text is collapsed
// to single spaces: a 350-character statement shows its first 200 characters plus "…".
void refused(const QString& sql) {
    const Reason reason = lastReason;
    lastReason = Reason::None;
    QString shown = sql.simplified();
    if (shown.size() > 200) shown = shown.left(200) + QStringLiteral("…");
    switch (reason) {
        case Reason::Cipher:
            throw Error(QStringLiteral("A senha e a criptografia do banco de dados não podem ser "
                                       "alteradas por uma instrução (%1).")
                            .arg(shown),
                        ErrorKind::Refused);
        case Reason::Marks:
            throw Error(QStringLiteral("A instrução lê as marcas (CLIENTES.sel) de um modo que o "
                                       "programa não sabe atender; ela não foi executada, para "
                                       "não dar marcas antigas: %1")
                            .arg(shown),
                        ErrorKind::Refused);
        default:
            throw Error(
                QStringLiteral("A instrução não é permitida neste banco de dados: %1").arg(shown),
                ErrorKind::Refused);
    }
}

}  // namespace db::guard
