/*
 * Collects the distinct e-mail addresses, or the links, found in a loaded text, and orders address
 * lists by whole address or by domain. Extrair_Emails finds every "@" a block at a time and lets
 * acceptedAddressAt cut and judge the address around it. keep then stores each accepted address
 * lower-cased in an arena, using an open-addressing hash table to drop repeats, and the resulting
 * spans can afterwards be reordered. Extrair_Links decodes the text and collects the quoted values
 * after href, src, window.location and refresh instructions, filtered by linkAccepted. Both call
 * pulse, when it is set, every 2048 steps.
 */
#include "extractor/extrator.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "extractor/email_scan.h"
#include "extractor/ordering.h"

namespace vintrop {

namespace {

constexpr qsizetype kPulseEvery = 2048;

// Views into address, which must outlive the key.
QByteArrayView domainOf(const QByteArray& address) {
    const qsizetype at = address.indexOf('@');
    return at < 0 ? QByteArrayView() : QByteArrayView(address).sliced(at + 1);
}

QByteArrayView domainView(QByteArrayView address) {
    const qsizetype at = address.indexOf('@');
    return at < 0 ? QByteArrayView() : address.sliced(at + 1);
}

QStringView domainOf(const QString& address) {
    const qsizetype at = address.indexOf(u'@');
    return at < 0 ? QStringView() : QStringView(address).sliced(at + 1);
}

// exchangeSortOrder returns the indices of keys in sorted order, and the list is rebuilt by
// copying its entries in that order. keys[i] must belong to list[i] and stay valid until the copy
// is done.
template <typename List, typename Key>
void applyOrder(List& list, const std::vector<Key>& keys) {
    const std::vector<qsizetype> order =
        exchangeSortOrder(keys, [](const Key& a, const Key& b) { return a.compare(b) < 0; });
    List sorted;
    sorted.reserve(list.size());
    for (qsizetype i : order) sorted.append(list[i]);
    list = std::move(sorted);
}

// Only A–Z fold, so a non-ASCII character never matches a lower-case ASCII key.
inline char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Case-insensitive search of an ASCII key (given in lower case); only ASCII letters fold.
qsizetype findKey(QStringView text, QLatin1StringView key, qsizetype from) {
    // The last start that leaves room for the whole key; when the text is shorter than the key
    // this is negative and nothing is found. Example: "<A HREF=" matches key "href" at index 3,
    // since both cases of the first letter are tried and the rest is folded.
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

// Looks only at the count characters from `from`: this is how "=" and the quote must stand within
// three characters of what precedes them.
qsizetype findCharIn(QStringView text, char16_t c, qsizetype from, qsizetype count) {
    const qsizetype end = qMin(text.size(), from + count);
    for (qsizetype i = from; i < end; ++i)
        if (text[i].unicode() == c) return i;
    return -1;
}

}  // namespace

// Leaves the list untouched for any classificar other than PorNome and PorDominio; by domain the
// key is the text after the first "@".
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

namespace {

// Equal bytes, eight at a time (addresses are short: a call to memcmp costs more).
inline bool sameBytes(const char* a, const char* b, qsizetype n) {
    // memcpy into a word reads eight bytes at any alignment.
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// Doubles the table (4096 slots to start) and reinserts each slot by linear probing. A slot holds
// the hash's upper 32 bits above a 1-based index into spans_, so a stored slot is never 0 and 0
// can mark an empty one.
void Extrator::growTable() {
    const std::size_t size = table_.empty() ? 4096 : table_.size() * 2;
    std::vector<std::uint64_t> old;
    old.swap(table_);
    table_.assign(size, 0);
    mask_ = size - 1;
    for (std::uint64_t slot : old) {
        if (!slot) continue;
        std::size_t i = std::size_t(slot >> 32) & mask_;
        // The upper half of a slot is the hash's upper half: enough to place it again.
        while (table_[i]) i = (i + 1) & mask_;
        table_[i] = slot;
    }
}

void Extrator::keep(const char* candidate, qsizetype length) {
    // The lower-cased bytes go to the end of the arena; they stay there only if new.
    const std::size_t at = arenaUsed_;
    // The arena grows to twice its size or to fit the candidate plus 64 KiB, whichever is larger,
    // and only the used bytes are copied. Spans store offsets, not pointers, so they stay valid
    // after the move.
    if (at + std::size_t(length) > arenaSize_) {
        const std::size_t size =
            std::max<std::size_t>(2 * arenaSize_, at + std::size_t(length) + 65536);
        std::unique_ptr<char[]> bigger(new char[size]);
        if (at) std::memcpy(bigger.get(), arena_.get(), at);
        arena_ = std::move(bigger);
        arenaSize_ = size;
    }
    char* lower = arena_.get() + at;
    // Lower-cased eight bytes at a time, hashed as they go: address
    // characters are ASCII, so adding to each byte never carries into the next; a byte is a
    // capital when it is at least "A" and not above "Z".
    const auto lowerWord = [](std::uint64_t w) {
        // For "A" (0x41): 0x41+0x3F=0x80 sets the high bit while 0x41+0x25=0x66 does not, so
        // 0x80>>2 = 0x20 is ORed in, giving "a". For "[" (0x5B) both sums set the bit and the byte
        // is unchanged.
        const std::uint64_t atLeastA = w + 0x3F3F3F3F3F3F3F3FULL;
        const std::uint64_t aboveZ = w + 0x2525252525252525ULL;
        return w | (((atLeastA & ~aboveZ) & 0x8080808080808080ULL) >> 2);
    };
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ std::uint64_t(length);
    qsizetype k = 0;
    for (; k + 8 <= length; k += 8) {
        std::uint64_t w;
        std::memcpy(&w, candidate + k, 8);
        w = lowerWord(w);
        std::memcpy(lower + k, &w, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    // The last 0 to 7 bytes are read into a zeroed word; zero bytes stay zero after lowering, so
    // equal tails hash alike.
    std::uint64_t w = 0;
    std::memcpy(&w, candidate + k, std::size_t(length - k));
    w = lowerWord(w);
    std::memcpy(lower + k, &w, std::size_t(length - k));
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    // The upper 32 bits both choose the first slot and serve as the tag compared before any bytes.
    const std::uint64_t tag = h & 0xFFFFFFFF00000000ULL;
    std::size_t i = std::size_t(h >> 32) & mask_;
    for (;;) {
        const std::uint64_t slot = table_[i];
        if (!slot) break;
        // Equal tag, then equal length and bytes: only then is the address a repeat, and
        // arenaUsed_ is not advanced, so its lowered copy is overwritten by the next candidate.
        if ((slot & 0xFFFFFFFF00000000ULL) == tag) {
            const Span& s = spans_[std::size_t(slot & 0xFFFFFFFFULL) - 1];
            if (s.length == std::uint32_t(length) &&
                sameBytes(arena_.get() + s.offset, lower, length))
                return;
        }
        i = (i + 1) & mask_;
    }
    // A new address: its lowered bytes stay, its span is appended, and its 1-based index goes into
    // the empty slot the probe stopped at.
    arenaUsed_ = at + std::size_t(length);
    spans_.push_back(Span{std::uint32_t(at), std::uint32_t(length)});
    table_[i] = tag | std::uint64_t(spans_.size());
    // Kept at most half full, so every probe meets an empty slot.
    if (spans_.size() * 2 > table_.size()) growTable();
}

void Extrator::Extrair_Emails(int classificar) {
    // Every call starts from an empty set; the table keeps its size and is only cleared.
    arenaUsed_ = 0;
    spans_.clear();
    if (table_.empty()) growTable();
    std::fill(table_.begin(), table_.end(), 0);
    if (string_Inicial.isEmpty()) return;
    const QByteArrayView text(string_Inicial);
    const char* base = text.data();
    const bool utf8 = encoding == TextEncoding::Utf8;
    qsizetype found = 0;
    Pos_Arroba = 0;
    const qsizetype size = text.size();
    // Every "@", 64 bytes at a time: a mask of where they stand, then each in turn.
    for (qsizetype block = 0; block < size; block += 64) {
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        if (block + 64 <= size) {
            const __m128i arroba = _mm_set1_epi8('@');
            for (int q = 0; q < 4; ++q) {
                const __m128i v =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + block + 16 * q));
                mask |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, arroba))))
                        << (16 * q);
            }
        } else
#endif
        {
            const qsizetype end = qMin(size, block + 64);
            for (qsizetype i = block; i < end; ++i)
                if (base[i] == '@') mask |= std::uint64_t(1) << (i - block);
        }
        while (mask) {
            // Takes the lowest set bit and clears it, so the "@"s of a block are handled left to
            // right.
            const qsizetype p = block + qsizetype(__builtin_ctzll(mask));
            mask &= mask - 1;
            const QByteArrayView c = acceptedAddressAt(text, p, utf8);
            if (!c.isEmpty()) keep(c.data(), c.size());
            // Pos_Arroba is left just past the last "@" examined, accepted or not, and the pulse
            // likewise counts every "@", not only kept ones.
            Pos_Arroba = p + 1;
            if (pulse && ++found % kPulseEvery == 0) pulse();
        }
    }
    // Without ordering, the spans stay in the order their addresses were first found.
    if (classificar != PorNome && classificar != PorDominio) return;
    std::vector<QByteArrayView> keys;
    keys.reserve(spans_.size());
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        const QByteArrayView a = email(qsizetype(i));
        keys.push_back(classificar == PorNome ? a : domainView(a));
    }
    const std::vector<qsizetype> order = exchangeSortOrder(
        keys, [](QByteArrayView a, QByteArrayView b) { return a.compare(b) < 0; });
    std::vector<Span> sorted;
    sorted.reserve(spans_.size());
    for (qsizetype i : order) sorted.push_back(spans_[std::size_t(i)]);
    spans_.swap(sorted);
}

// Refused: any link holding "#", or ending in one of the listed endings in any ASCII case;
// "Foto.JPG" is refused, "page.html" kept.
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
    // Links are searched in the decoded text, so positions count UTF-16 units.
    const QString decoded = decodeText(string_Inicial, encoding);
    const QStringView text(decoded);
    const qsizetype n = text.size();
    static const QLatin1StringView keys[] = {QLatin1StringView("href"), QLatin1StringView("src"),
                                             QLatin1StringView("window.location"),
                                             QLatin1StringView("http-equiv")};
    qsizetype steps = 0;
    // One full pass over the text per key; links_ is not checked for repeats, so each match is
    // appended.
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
            // Any step that fails ends the search for the current key, not only this match.
            if (eq < 0) break;
            qsizetype open;
            char16_t closing;
            if (key == QLatin1StringView("url")) {
                open = eq;
                closing = u'"';
            } else {
                // Otherwise the opening quote must stand within three characters after "=", a
                // double quote being tried before a single one, and the link ends at the next
                // quote of the same kind: href = "a.html" yields "a.html".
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
            // The next search starts after the closing quote; when that quote is within two
            // characters of the end, the pass stops.
            if (close + 2 < n)
                from = close + 1;
            else
                break;
        }
    }
}

}  // namespace vintrop
