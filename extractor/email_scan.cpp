#include "extractor/email_scan.h"

#include <QList>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "extractor/simd_text.h"
#include "ground/codec/windows1252.h"
#include "ground/text_rules/email_endings.h"

namespace vintrop {

namespace {

// Every text X such that "." + X occurs in the list of accepted endings. Since the list is a run
// of "."-led entries and X holds no ".", those are exactly the beginnings of entries (the empty
// text included). Entries are at most three letters, so each beginning gets one bit.
class EndingTable {
  public:
    EndingTable() : bits_(27 * 27 * 27, false) {
        const QByteArray list = text_rules::acceptedEmailEndings().toUpper().toLatin1();
        for (const QByteArray& entry : list.split('.')) {
            for (qsizetype n = 0; n <= entry.size(); ++n) {
                const int k = key(entry.left(n));
                if (k < 0) qFatal("accepted ending out of range: %s", entry.constData());
                bits_[k] = true;
            }
        }
    }
    bool contains(QByteArrayView upper) const {
        const int k = key(upper);
        return k >= 0 && bits_[k];
    }
    // The same for an ending of either case.
    bool containsAnyCase(const char* p, qsizetype n) const {
        if (n > 3) return false;
        int k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]) & 0xDF;  // upper case
            if (c < 'A' || c > 'Z') return false;
            k = k * 27 + (c - 'A' + 1);
        }
        return bits_[k];
    }

  private:
    // 1-26 per letter, in base 27; -1 for anything else.
    static int key(QByteArrayView s) {
        if (s.size() > 3) return -1;
        int k = 0;
        for (char c : s) {
            if (c < 'A' || c > 'Z') return -1;
            k = k * 27 + (c - 'A' + 1);
        }
        return k;
    }
    std::vector<char> bits_;
};

const EndingTable& endingTable() {
    static const EndingTable table;
    return table;
}

}  // namespace

namespace {

// Whether the byte at s, which stopped the run of the part before the "@", carries on a longer
// address: a letter or a digit outside ASCII (the "ã" of "joão@..."). In UTF-8 its character
// begins up to three bytes earlier; never before `lowest`.
bool continuesAddress(const char* t, qsizetype s, qsizetype lowest, bool utf8) {
    const auto byte = static_cast<unsigned char>(t[s]);
    if (byte < 0x80) return false;
    if (!utf8) return QChar::isLetterOrNumber(char32_t(codec::windows1252Char(byte)));
    // The last character ending at s: back over continuation bytes to its lead byte.
    qsizetype lead = s;
    while (lead > lowest && lead > s - 3 && (static_cast<unsigned char>(t[lead]) & 0xC0) == 0x80)
        --lead;
    const QString c = QString::fromUtf8(t + lead, s - lead + 1);
    if (c.isEmpty()) return false;
    const char32_t code = c.size() == 2 && c[0].isHighSurrogate()
                              ? QChar::surrogateToUcs4(c[0], c[1])
                              : char32_t(c[0].unicode());
    return code != 0xFFFD && QChar::isLetterOrNumber(code);
}

// Where the part before the "@" begins once the marks it may not begin with are dropped.
inline bool leadingMark(char c) {
    return c == '.' || c == '-' || c == '+';
}

}  // namespace

bool endingAccepted(QByteArrayView ending) {
    if (ending.size() > 3) return false;
    char buf[3];
    for (qsizetype i = 0; i < ending.size(); ++i) {
        const char c = ending[i];
        buf[i] = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    }
    return endingTable().contains(QByteArrayView(buf, ending.size()));
}

QByteArrayView Verifica_email_em_string(QByteArrayView text, qsizetype at, bool utf8) {
    // The window W: 91 characters from 50 before the "@" (or from the start of the text).
    // Left of the "@" an address run is ASCII, so counting bytes finds the same left end; the
    // right end is 40 characters after the "@", or the 91st character of the text when the
    // "@" stands among the first 50 characters (these may take more than one byte each).
    const char* t = text.data();
    qsizetype before = at;  // characters (UTF-16 units) before the "@"
    if (utf8 && at < 50 * 4) before = qsizetype(simd::utf16Length(t, std::size_t(at)));
    const qsizetype w0 = before < 50 ? 0 : at - 50;
    const qsizetype w1 = qMin<qsizetype>(text.size(), before < 50 ? at + 91 - before : at + 41);

    qsizetype e = at + 1;  // first non-address character to the right
    while (e < w1 && isAddressChar(t[e])) ++e;
    qsizetype s = at - 1;  // first non-local character to the left; w0 - 1 for none
    while (s >= w0 && isLocalChar(t[s])) --s;
    // The tail of a longer address is no address.
    if (s < w0 && w0 > 0 && isLocalChar(t[w0 - 1])) return {};
    if (s >= w0 && continuesAddress(t, s, 0, utf8)) return {};
    // An encoded blank in front of the address is skipped.
    if (s >= w0 && s + 2 < w1 && t[s] == '%' && t[s + 1] == '2' && t[s + 2] == '0') s += 2;

    qsizetype b = s + 1;
    qsizetype n = e - b;
    if (n < 4) return {};
    while (n > 0 && !isLetter(t[b + n - 1])) --n;
    if (n < 4) return {};
    while (leadingMark(t[b])) {
        ++b;
        --n;
    }
    // One pass: the first "@", any "@@" or "@.", any ".".
    const char* c = t + b;
    qsizetype p = -1;
    bool dot = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] == '@') {
            if (p < 0) p = i;
            if (i + 1 < n && (c[i + 1] == '@' || c[i + 1] == '.')) return {};
        } else if (c[i] == '.') {
            dot = true;
        }
    }
    if (p < 0 || !dot) return {};
    if (n <= p + 1 + 4) return {};  // at most four characters after the "@"
    return QByteArrayView(c, n);
}

bool validCandidate(QByteArrayView c) {
    const qsizetype p = c.indexOf('@');
    if (p <= 0 || p == c.size() - 1) return false;
    const qsizetype dot = c.lastIndexOf('.');
    const QByteArrayView ending = dot < 0 ? c : c.sliced(dot + 1);
    if (!endingAccepted(ending)) return false;
    return c.size() >= 6;
}

namespace {

#if defined(__SSE2__)
// Bit i set when p[i] is an address character (with plus, a character of the part before the
// "@"), for 16 bytes.
inline unsigned addressMask16(const char* p, bool plus = false) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    // x in [lo, hi] when x - lo - 128, taken as signed, is below hi - lo + 1 - 128.
    const __m128i letter =
        _mm_cmplt_epi8(_mm_add_epi8(lower, _mm_set1_epi8(31)), _mm_set1_epi8(-102));
    const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(80)), _mm_set1_epi8(-118));
    __m128i other = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('-')), _mm_cmpeq_epi8(v, _mm_set1_epi8('_'))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8('.')));
    if (plus) other = _mm_or_si128(other, _mm_cmpeq_epi8(v, _mm_set1_epi8('+')));
    return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
}
#endif

// First position at or after `e` that is not an address character, at most `w1`.
inline qsizetype runEnd(const char* t, qsizetype size, qsizetype e, qsizetype w1) {
#if defined(__SSE2__)
    while (e < w1 && e + 16 <= size) {
        const unsigned stop = ~addressMask16(t + e) & 0xFFFFu;
        if (stop) return qMin(w1, e + qsizetype(__builtin_ctz(stop)));
        e += 16;
    }
#endif
    while (e < w1 && isAddressChar(t[e])) ++e;
    return qMin(e, w1);
}

// Last position at or before `s` that is not a character of the part before the "@", at least
// `w0 - 1`.
inline qsizetype runStart(const char* t, qsizetype s, qsizetype w0) {
#if defined(__SSE2__)
    while (s >= w0 && s >= 15) {
        const unsigned stop = ~addressMask16(t + s - 15, true) & 0xFFFFu;
        if (stop) return qMax(w0 - 1, s - 15 + (31 - qsizetype(__builtin_clz(stop))));
        s -= 16;
    }
#endif
    while (s >= w0 && isLocalChar(t[s])) --s;
    return qMax(s, w0 - 1);
}

}  // namespace

QByteArrayView acceptedAddressAt(QByteArrayView text, qsizetype at, bool utf8) {
    // As Verifica_email_em_string followed by acceptedCandidate, in one pass over the bytes.
    // Address characters exclude "@", so the cut holds at most the one "@" it was cut around:
    // "@@" cannot occur, and the first "@" is that one when it survived the trimming.
    const char* t = text.data();
    qsizetype before = at;
    if (utf8 && at < 50 * 4) before = qsizetype(simd::utf16Length(t, std::size_t(at)));
    const qsizetype w0 = before < 50 ? 0 : at - 50;
    const qsizetype w1 = qMin<qsizetype>(text.size(), before < 50 ? at + 91 - before : at + 41);
    const qsizetype e = runEnd(t, text.size(), at + 1, w1);
    qsizetype s = runStart(t, at - 1, w0);
    if (s < w0 && w0 > 0 && isLocalChar(t[w0 - 1])) return {};
    if (s >= w0 && continuesAddress(t, s, 0, utf8)) return {};
    if (s >= w0 && s + 2 < w1 && t[s] == '%' && t[s + 1] == '2' && t[s + 2] == '0') s += 2;
    qsizetype b = s + 1;
    qsizetype n = e - b;
    if (n < 4) return {};
    while (n > 0 && !isLetter(t[b + n - 1])) --n;
    if (n < 4) return {};
    while (leadingMark(t[b])) {
        ++b;
        --n;
    }
    if (at < b || at >= b + n) return {};  // no "@" left
    const qsizetype p = at - b;
    // At most four characters after the "@", "@." or the "@" first: refused. (The "@" cannot
    // be last: more than four characters follow it.)
    if (n <= p + 5 || t[at + 1] == '.' || p == 0 || n < 6) return {};
    const char* c = t + b;
    qsizetype lastDot = -1;
    int digits = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] == '.')
            lastDot = i;
        else
            digits += isDigit(c[i]);
    }
    if (lastDot < 0) return {};
    if (n > 14 && digits > 4) return {};
    if (!endingTable().containsAnyCase(c + lastDot + 1, n - lastDot - 1)) return {};
    return QByteArrayView(c, n);
}

bool acceptedCandidate(QByteArrayView c) {
    // The validity test and the digit rule in one pass.
    const qsizetype n = c.size();
    if (n < 6) return false;
    qsizetype at = -1;
    qsizetype dot = -1;
    int digits = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = c[i];
        if (ch == '@') {
            if (at < 0) at = i;
        } else if (ch == '.') {
            dot = i;
        } else if (isDigit(ch)) {
            ++digits;
        }
    }
    if (at <= 0 || at == n - 1) return false;
    if (n > 14 && digits > 4) return false;
    return endingAccepted(dot < 0 ? c : c.sliced(dot + 1));
}

bool Valida_Esquerda_Email(QByteArrayView c) {
    if (c.size() <= 14) return true;
    int digits = 0;
    for (char ch : c)
        if (isDigit(ch)) ++digits;
    return digits <= 4;
}

}  // namespace vintrop
