/*
 * Implements the registry's text rules over UTF-8 bytes: a three-way comparison by a primary
 * weight (case and accents removed) with a secondary tie-break (case folded, accents kept),
 * Jet-style like matching on case-folded code points, and Unicode lower and upper through QString.
 * Weights for the Basic Multilingual Plane are built once, on first use, into two tables of 65536
 * entries. ASCII is handled inline without touching the tables. Code points above the plane keep
 * themselves as primary weight and use QChar's fold as secondary. like first tries a byte-level
 * ASCII substring search, and otherwise folds both sides and backtracks.
 */
#include "db/collation.h"

#include <QChar>
#include <array>
#include <memory>
#include <vector>

namespace db::text {
namespace {

// Decodes one UTF-8 code point; malformed bytes come back one at a time as themselves.
inline char32_t next(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // Payload (low six bits) of continuation byte k, or -1 when it lies past the end or is not of
    // the form 10xxxxxx. Example: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    auto cont = [&](size_t k) -> int {
        if (i + k >= s.size()) return -1;
        const auto b = static_cast<unsigned char>(s[i + k]);
        return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
    };
    if ((b0 & 0xE0) == 0xC0) {
        int c1 = cont(1);
        if (c1 >= 0) {
            i += 2;
            return (char32_t(b0 & 0x1F) << 6) | char32_t(c1);
        }
    } else if ((b0 & 0xF0) == 0xE0) {
        int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1;
        if (c2 >= 0) {
            i += 3;
            return (char32_t(b0 & 0x0F) << 12) | (char32_t(c1) << 6) | char32_t(c2);
        }
    } else if ((b0 & 0xF8) == 0xF0) {
        int c1 = cont(1), c2 = c1 >= 0 ? cont(2) : -1, c3 = c2 >= 0 ? cont(3) : -1;
        if (c3 >= 0) {
            i += 4;
            return (char32_t(b0 & 0x07) << 18) | (char32_t(c1) << 12) | (char32_t(c2) << 6) |
                   char32_t(c3);
        }
    }
    // A bad lead byte or a cut-short sequence consumes exactly one byte and returns it, so every
    // caller's loop always advances.
    ++i;
    return b0;
}

// Per code point of the Basic Multilingual Plane: the primary weight (lower case, accents
// removed) and the secondary weight (case folded, accents kept).
struct Weights {
    std::vector<char32_t> primary, secondary;
    Weights() : primary(0x10000), secondary(0x10000) {
        for (char32_t c = 0; c < 0x10000; ++c) {
            const char32_t folded = QChar::toCaseFolded(c);
            secondary[c] = folded;
            char32_t base = folded;
            // Below 0xC0 lie only ASCII and Latin-1 symbols, so no decomposition is tried. Only
            // canonical decompositions count, so compatibility forms keep their folded value.
            // Example: É decomposes to E plus a combining acute, so its primary weight is 'e' and
            // its secondary is é.
            if (c >= 0xC0) {
                // Strip accents through the canonical decomposition (É -> E + combining acute).
                const QString d = QChar(char16_t(c)).decomposition();
                if (!d.isEmpty() && QChar(char16_t(c)).decompositionTag() == QChar::Canonical)
                    base = QChar::toCaseFolded(char32_t(d.at(0).unicode()));
            }
            primary[c] = QChar::toLower(base);
        }
    }
};

const Weights& weights() {
    // A function-local static is constructed once and thread-safely, on the first call.
    static const Weights w;
    return w;
}

inline char32_t primaryOf(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return c < 0x10000 ? weights().primary[c] : c;
}
inline char32_t secondaryOf(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // Above the plane the primary weight is the code point itself, so case is not removed there,
    // while the secondary weight still folds case.
    return c < 0x10000 ? weights().secondary[c] : QChar::toCaseFolded(c);
}

inline char32_t foldOf(char32_t c) {
    return secondaryOf(c);
}

std::u32string folded(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(foldOf(next(s, i)));
    return out;
}

bool matchFrom(const std::u32string& p, size_t pi, const std::u32string& v, size_t vi) {
    while (pi < p.size()) {
        const char32_t pc = p[pi];
        if (pc == U'*') {
            while (pi < p.size() && p[pi] == U'*') ++pi;
            if (pi == p.size()) return true;
            for (size_t k = vi; k <= v.size(); ++k)
                if (matchFrom(p, pi, v, k)) return true;
            return false;
        }
        if (vi >= v.size()) return false;
        const char32_t vc = v[vi];
        if (pc == U'?') {
        } else if (pc == U'#') {
            if (vc < U'0' || vc > U'9') return false;
        } else if (pc == U'[') {
            size_t close = p.find(U']', pi + 1);
            // A '[' with no closing ']' is matched as a literal '['.
            if (close == std::u32string::npos) {
                if (vc != pc) return false;
            } else {
                size_t k = pi + 1;
                bool negate = k < close && p[k] == U'!';
                if (negate) ++k;
                bool in = false;
                for (; k < close; ++k) {
                    // A range needs a character on each side of '-' before the ']'. It compares
                    // folded code points, so a pattern's [A-Z] arrives here as [a-z].
                    if (k + 2 < close && p[k + 1] == U'-') {
                        if (vc >= p[k] && vc <= p[k + 2]) in = true;
                        k += 2;
                    } else if (p[k] == vc) {
                        in = true;
                    }
                }
                // A failure is either a match inside a negated set or a miss in a plain set.
                if (in == negate) return false;
                pi = close;
            }
        } else if (pc != vc) {
            return false;
        }
        ++pi;
        ++vi;
    }
    // The pattern is used up, so the value must be too: "AB" against "ABC" fails.
    return vi == v.size();
}

inline bool isAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Fast path for the common "*literal*" pattern over ASCII text.
bool asciiContains(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    // The last start position at which the needle still fits in the haystack.
    const size_t last = hay.size() - needle.size();
    auto low = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); };
    const char first = low(needle[0]);
    for (size_t i = 0; i <= last; ++i) {
        if (low(hay[i]) != first) continue;
        size_t k = 1;
        while (k < needle.size() && low(hay[i + k]) == low(needle[k])) ++k;
        if (k == needle.size()) return true;
    }
    return false;
}

}  // namespace

int compare(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    // Holds the first secondary difference. It decides only when the primaries and the lengths are
    // all equal. Example: JOSE vs JOSÉ ties on primaries, and e < é gives -1. JOSÉ vs JOSEF sets
    // the tie to 1, but JOSEF is longer, so the result is -1.
    int tie = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        // ASCII on both sides compares bytes directly, without decoding.
        if (ca < 0x80 && cb < 0x80) {
            // ASCII on both sides: the primary weight decides, the fold always agrees.
            const char32_t pa = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
            const char32_t pb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
            if (pa != pb) return pa < pb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const char32_t x = next(a, i), y = next(b, j);
        const char32_t pa = primaryOf(x), pb = primaryOf(y);
        if (pa != pb) return pa < pb ? -1 : 1;
        if (tie == 0) {
            const char32_t sa = secondaryOf(x), sb = secondaryOf(y);
            if (sa != sb) tie = sa < sb ? -1 : 1;
        }
    }
    // After an equal prefix, the longer text sorts after, whatever the tie held.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return tie;
}

bool like(std::string_view pattern, std::string_view value) {
    if (pattern.size() >= 2 && pattern.front() == '*' && pattern.back() == '*' &&
        isAscii(pattern) && isAscii(value)) {
        std::string_view mid = pattern.substr(1, pattern.size() - 2);
        // Only a middle free of wildcard characters qualifies. Lower-casing ASCII gives the same
        // result as folding it, so the fast path agrees with matchFrom.
        if (mid.find_first_of("*?#[") == std::string_view::npos) return asciiContains(value, mid);
    }
    return matchFrom(folded(pattern), 0, folded(value), 0);
}

std::string lower(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toLower().toStdString();
}
std::string upper(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUpper().toStdString();
}

}  // namespace db::text
