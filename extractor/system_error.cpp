/*
 * Gives the user a Portuguese reason for a failed file operation. The system's text is compared
 * with std::strerror of each code in a fixed table, then with a short list of texts Qt produces
 * instead. The first match returns the Portuguese reason followed by the original text in
 * parentheses. Empty or unmatched text comes back unchanged.
 */
#include "extractor/system_error.h"

#include <cerrno>
#include <cstring>

namespace vintrop {

namespace {

// One row of the table: an errno code and the Portuguese reason shown for it.
struct Reason {
    int code;
    const char* text;
};

// The system text of a code is taken from the system itself, so the match holds in any
// language the system speaks.
const Reason kReasons[] = {
    {ENOENT, "o arquivo ou a pasta não existe"},
    {EACCES, "sem permissão de acesso"},
    {EPERM, "operação não permitida"},
    {EISDIR, "é uma pasta, não um arquivo"},
    {ENOTDIR, "uma parte do caminho não é uma pasta"},
    {ENOSPC, "não há espaço livre no disco"},
    {EDQUOT, "a cota de disco do usuário acabou"},
    {EROFS, "o disco só permite leitura"},
    {EIO, "erro de leitura ou gravação no disco"},
    {ENAMETOOLONG, "o nome do arquivo é longo demais"},
    {EMFILE, "há arquivos abertos demais"},
    {ENFILE, "há arquivos abertos demais no sistema"},
    {EFBIG, "o arquivo ficou grande demais"},
    {ETXTBSY, "o arquivo está em uso"},
    {EBUSY, "o arquivo ou o dispositivo está em uso"},
    {ELOOP, "o caminho tem ligações simbólicas demais"},
    {ENXIO, "o dispositivo não está disponível"},
    {ENODEV, "o dispositivo não está disponível"},
    {ENOMEM, "falta memória"},
    {EINVAL, "argumento inválido"},
};

// Texts Qt gives in place of the system's.
const char* const kQtTexts[][2] = {
    {"file to open is a directory", "é uma pasta, não um arquivo"},
    {"Is a directory", "é uma pasta, não um arquivo"},
};

}  // namespace

// Matching is exact string equality. For EACCES, a text such as "Permission denied" becomes "sem
// permissão de acesso (Permission denied)", while the same words with anything added pass through
// unchanged.
QString systemErrorText(const QString& systemText) {
    if (systemText.isEmpty()) return systemText;
    // Rows are tried in order and the first equal text wins; ENXIO and ENODEV carry the same
    // reason, so either gives the same result.
    for (const Reason& r : kReasons) {
        if (systemText == QString::fromLocal8Bit(std::strerror(r.code)))
            return QString::fromUtf8(r.text) + QStringLiteral(" (") + systemText +
                   QStringLiteral(")");
    }
    for (const auto& [qt, text] : kQtTexts)
        if (systemText == QLatin1String(qt))
            return QString::fromUtf8(text) + QStringLiteral(" (") + systemText +
                   QStringLiteral(")");
    return systemText;
}

}  // namespace vintrop
