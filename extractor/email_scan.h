#pragma once
// The address rules of the extractor: how a candidate is cut around an "@", and which
// candidates are kept. They work on bytes of any ASCII-compatible encoding: every character an
// address may hold is ASCII, so a non-ASCII character (or any byte of one) always ends a run.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vintrop {

namespace detail {
// One byte of flags per byte value: 1 address character, 2 letter, 4 digit, 8 a character of
// the part before the "@" only.
struct CharClasses {
    unsigned char flags[256];
    constexpr CharClasses() : flags{} {
        for (int c = 'a'; c <= 'z'; ++c) flags[c] = flags[c - 32] = 1 | 2 | 8;
        for (int c = '0'; c <= '9'; ++c) flags[c] = 1 | 4 | 8;
        flags[int('-')] = flags[int('_')] = flags[int('.')] = 1 | 8;
        flags[int('+')] = 8;  // "ana.souza+clube@...": people use it; no domain holds it
    }
};
inline constexpr CharClasses kCharClasses{};
}  // namespace detail

// Letters a-z (either case), digits, "-", "_" and ".".
inline bool isAddressChar(char c) {
    return detail::kCharClasses.flags[static_cast<unsigned char>(c)] & 1;
}
// The same and "+": what the part before the "@" may hold.
inline bool isLocalChar(char c) {
    return detail::kCharClasses.flags[static_cast<unsigned char>(c)] & 8;
}
inline bool isLetter(char c) {
    return detail::kCharClasses.flags[static_cast<unsigned char>(c)] & 2;
}
inline bool isDigit(char c) {
    return detail::kCharClasses.flags[static_cast<unsigned char>(c)] & 4;
}

// Cuts the candidate around the "@" at `at` (0-based) of `text`, looking only at the window of
// 91 characters that begins 50 characters before it (or at the start of the text). Empty when
// there is no candidate. An address is never cut out of a longer one: when what stops its part
// before the "@" is a letter or digit outside ASCII ("joão@..."), or the window's start inside
// that part, there is no candidate (rather than its tail); "+" belongs to that part, and of the
// marks it may begin with only "_" is kept. With `utf8`, characters before the "@" may take several
// bytes: near the start of the text the window then reaches further to the right than 91 bytes.
QByteArrayView Verifica_email_em_string(QByteArrayView text, qsizetype at, bool utf8 = false);

// Whether the text after the last "." (with a "." put in front, upper-cased) stands anywhere in
// the list of accepted endings; a beginning of a listed ending is therefore accepted too.
bool endingAccepted(QByteArrayView ending);

// The validity test: an "@" that is neither first nor last, an accepted ending, six characters.
bool validCandidate(QByteArrayView candidate);

// Refuses a candidate longer than 14 characters holding more than 4 digits.
bool Valida_Esquerda_Email(QByteArrayView candidate);

// Both of the above (false for an empty candidate).
bool acceptedCandidate(QByteArrayView c);

// The address kept around the "@" at `at`: Verifica_email_em_string and then acceptedCandidate,
// in one pass. Empty when none.
QByteArrayView acceptedAddressAt(QByteArrayView text, qsizetype at, bool utf8);

}  // namespace vintrop
