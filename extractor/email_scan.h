#pragma once
// The address rules of the extractor: how a candidate is cut around an "@", and which
// candidates are kept. They work on bytes of any ASCII-compatible encoding: every character an
// address may hold is ASCII, so a non-ASCII character (or any byte of one) always ends a run.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vintrop {

// Letters a-z (either case), digits, "-", "_" and ".".
inline bool isAddressChar(char c) {
    const unsigned char u = static_cast<unsigned char>(c) | 0x20;
    return (u >= 'a' && u <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}
inline bool isLetter(char c) {
    const unsigned char u = static_cast<unsigned char>(c) | 0x20;
    return u >= 'a' && u <= 'z';
}
inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts the candidate around the "@" at `at` (0-based) of `text`, looking only at the window of
// 91 characters that begins 50 characters before it (or at the start of the text). Empty when
// there is no candidate. With `utf8`, characters before the "@" may take several bytes: near
// the start of the text the window then reaches further to the right than 91 bytes.
QByteArrayView Verifica_email_em_string(QByteArrayView text, qsizetype at, bool utf8 = false);

// Whether the text after the last "." (with a "." put in front, upper-cased) stands anywhere in
// the list of accepted endings; a beginning of a listed ending is therefore accepted too.
bool endingAccepted(QByteArrayView ending);

// The validity test: an "@" that is neither first nor last, an accepted ending, six characters.
bool validCandidate(QByteArrayView candidate);

// Refuses a candidate longer than 14 characters holding more than 4 digits.
bool Valida_Esquerda_Email(QByteArrayView candidate);

// Both of the above.
inline bool acceptedCandidate(QByteArrayView c) {
    return !c.isEmpty() && validCandidate(c) && Valida_Esquerda_Email(c);
}

}  // namespace vintrop
