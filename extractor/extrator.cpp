#include "extractor/extrator.h"

#include <cstring>

#include "extractor/email_scan.h"
#include "extractor/ordering.h"

namespace vintrop {

namespace {

constexpr qsizetype kPulseEvery = 2048;

QByteArrayView domainOf(const QByteArray& address) {
    const qsizetype at = address.indexOf('@');
    return at < 0 ? QByteArrayView() : QByteArrayView(address).sliced(at + 1);
}

QStringView domainOf(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    return at < 0 ? QStringView() : QStringView(address).sliced(at + 1);
}

template <typename List, typename Key>
void applyOrder(List& list, const std::vector<Key>& keys) {
    const std::vector<qsizetype> order =
        exchangeSortOrder(keys, [](const Key& a, const Key& b) { return a.compare(b) < 0; });
    List sorted;
    sorted.reserve(list.size());
    for (qsizetype i : order) sorted.append(list[i]);
    list = std::move(sorted);
}

inline char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Case-insensitive search of an ASCII key (given in lower case); only ASCII letters fold.
qsizetype findKey(QStringView text, QLatin1StringView key, qsizetype from) {
    const qsizetype last = text.size() - key.size();
    const char16_t first = key[0].unicode();
    const char16_t firstUpper = (first >= u'a' && first <= u'z') ? char16_t(first - 32) : first;
    for (qsizetype i = from; i <= last; ++i) {
        const char16_t c = text[i].unicode();
        if (c != first && c != firstUpper) continue;
        qsizetype k = 1;
        while (k < key.size() && asciiLower(text[i + k].unicode()) == key[k].unicode()) ++k;
        if (k == key.size()) return i;
    }
    return -1;
}

qsizetype findCharIn(QStringView text, char16_t c, qsizetype from, qsizetype count) {
    const qsizetype end = qMin(text.size(), from + count);
    for (qsizetype i = from; i < end; ++i)
        if (text[i].unicode() == c) return i;
    return -1;
}

}  // namespace

void orderAddresses(QList<QByteArray>& list, int classificar) {
    if (classificar != PorNome && classificar != PorDominio) return;
    std::vector<QByteArrayView> keys;
    keys.reserve(list.size());
    for (const QByteArray& a : list)
        keys.push_back(classificar == PorNome ? QByteArrayView(a) : domainOf(a));
    applyOrder(list, keys);
}

void orderAddresses(QStringList& list, int classificar) {
    if (classificar != PorNome && classificar != PorDominio) return;
    std::vector<QStringView> keys;
    keys.reserve(list.size());
    for (const QString& a : list)
        keys.push_back(classificar == PorNome ? QStringView(a) : domainOf(a));
    applyOrder(list, keys);
}

void Extrator::Extrair_Emails(int classificar) {
    emails_.clear();
    seen_.clear();
    if (string_Inicial.isEmpty()) return;
    const QByteArrayView text(string_Inicial);
    const char* base = text.data();
    qsizetype found = 0;
    Pos_Arroba = 0;
    for (;;) {
        const void* hit = std::memchr(base + Pos_Arroba, '@', text.size() - Pos_Arroba);
        if (!hit) break;
        const qsizetype p = static_cast<const char*>(hit) - base;
        const QByteArrayView c = Verifica_email_em_string(text, p, encoding == TextEncoding::Utf8);
        if (acceptedCandidate(c)) {
            QByteArray address = c.toByteArray().toLower();
            if (!seen_.contains(address)) {
                seen_.insert(address);
                emails_.append(std::move(address));
            }
        }
        Pos_Arroba = p + 1;
        if (pulse && ++found % kPulseEvery == 0) pulse();
    }
    seen_.clear();
    orderAddresses(emails_, classificar);
}

bool linkAccepted(QStringView link) {
    static const char* const refused[] = {".css", ".pdf",  ".wqwqwqwqwqwqcgi",
                                          ".zip", ".exe",  ".gif",
                                          ".jpg", ".ico",  ".cab",
                                          ".swf", ".png",  ".wmv",
                                          ".mp3", ".mpeg", ".doc",
                                          ".xls", ".wav",  ".bmp",
                                          ".pps", ".asf",  ".avi",
                                          ".dat", ".dll",  ".fla",
                                          ".mid", ".mpg",  ".jpeg",
                                          ".ppt", ".tif",  ".wmf",
                                          ".arj", ".gzip", ".ra",
                                          ".rm",  ".wma"};
    if (link.contains(u'#')) return false;
    for (const char* ending : refused) {
        const qsizetype n = qsizetype(std::strlen(ending));
        if (link.size() < n) continue;
        qsizetype i = 0;
        while (i < n && asciiLower(link[link.size() - n + i].unicode()) == char16_t(ending[i])) ++i;
        if (i == n) return false;
    }
    return true;
}

void Extrator::Extrair_Links() {
    links_.clear();
    if (string_Inicial.isEmpty()) return;
    const QString decoded = decodeText(string_Inicial, encoding);
    const QStringView text(decoded);
    const qsizetype n = text.size();
    static const QLatin1StringView keys[] = {QLatin1StringView("href"), QLatin1StringView("src"),
                                             QLatin1StringView("window.location"),
                                             QLatin1StringView("http-equiv")};
    qsizetype steps = 0;
    for (const QLatin1StringView passKey : keys) {
        QLatin1StringView key = passKey;
        qsizetype from = 0;
        for (;;) {
            if (pulse && ++steps % kPulseEvery == 0) pulse();
            qsizetype found = findKey(text, key, from);
            if (found < 0) break;
            if (key == QLatin1StringView("http-equiv")) {
                // A refresh instruction: its target follows "url" and its "=".
                key = QLatin1StringView("url");
                found = findKey(text, key, found);
                if (found < 0) break;
            }
            const qsizetype x = found + key.size();
            // Localiza_aspa_Inicial: an "=" close behind the key, then the opening quote.
            const qsizetype eq = findCharIn(text, u'=', x, 3);
            if (eq < 0) break;
            qsizetype open;
            char16_t closing;
            if (key == QLatin1StringView("url")) {
                open = eq;
                closing = u'"';
            } else {
                open = findCharIn(text, u'"', eq + 1, 3);
                closing = u'"';
                if (open < 0) {
                    open = findCharIn(text, u'\'', eq + 1, 3);
                    closing = u'\'';
                }
                if (open < 0) break;
            }
            const qsizetype close = text.indexOf(closing, open + 1);
            if (close < 0) break;
            const QStringView link = text.sliced(open + 1, close - open - 1);
            if (!link.isEmpty() && linkAccepted(link)) links_.append(link.toString());
            if (close + 2 < n)
                from = close + 1;
            else
                break;
        }
    }
}

}  // namespace vintrop
