#include "startup/password.h"

#include "ground/codec/windows1252.h"

#include <algorithm>
#include <array>
#include <optional>

namespace theme {

namespace {

constexpr int kScrambledLength = 100;
constexpr int kFirstStart = 23;
constexpr int kLastStart = 79;
constexpr int kShift = 10;

// A character's Windows-1252 code; one outside the code page keeps its own value.
int codeOf(QChar ch) {
    const int b = codec::windows1252Byte(ch.unicode());
    return b < 0 ? ch.unicode() : b;
}

std::optional<QChar> charOf(int code) {
    if (code < 0 || code > 0xFFFF) return std::nullopt;
    if (code <= 0xFF) return QChar(codec::windows1252Char(static_cast<unsigned char>(code)));
    return QChar(static_cast<char16_t>(code));
}

// The number a text begins with; 0 when it begins with no digit.
int leadingNumber(const QString& s) {
    int value = 0;
    for (QChar ch : s) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) break;
        value = value * 10 + (ch.unicode() - '0');
    }
    return value;
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString scramble(const QString& text, QRandomGenerator& random) {
    // The whole text is kept, spaces at either end included: the start-up check compares the
    // answer exactly, so a trimmed copy would lock the user out.
    const int n = static_cast<int>(text.size());
    // The password must end by the 100th character; a long one starts early enough to fit.
    const int lastStart = std::min(kLastStart, kScrambledLength + 1 - n);
    if (lastStart < kFirstStart) return QString();

    QString s(kScrambledLength, QLatin1Char(' '));
    for (int i = 0; i < kScrambledLength; ++i) s[i] = *charOf(random.bounded(40, 132));
    const int start = random.bounded(kFirstStart, lastStart + 1);
    s.replace(10, 2, twoDigits(start));
    s.replace(20, 2, twoDigits(n));
    for (int i = 0; i < n; ++i) {
        const std::optional<QChar> ch = charOf(codeOf(text.at(i)) + kShift);
        if (!ch) return QString();
        s[start - 1 + i] = *ch;
    }
    return s;
}

QString unscramble(const QString& s) {
    const int start = leadingNumber(s.mid(10, 2));
    const int n = leadingNumber(s.mid(20, 2));
    QString out;
    for (int i = 0; i < n; ++i) {
        // A damaged value may point outside itself: those places give nothing.
        const int index = start - 1 + i;
        if (index < 0 || index >= s.size()) continue;
        if (const std::optional<QChar> ch = charOf(codeOf(s.at(index)) - kShift)) out += *ch;
    }
    return out;
}

}  // namespace

QString Codifica_Senha(const QString& text, int mode, QRandomGenerator& random) {
    switch (mode) {
        case 1: {
            const QString s = scramble(text, random);
            // Only a value that reads back as the same password is worth storing.
            return !s.isEmpty() && unscramble(s) == text ? s : QString();
        }
        case 2:
            return unscramble(text);
        default:
            return QString();
    }
}

QString Codifica_Senha(const QString& text, int mode) {
    return Codifica_Senha(text, mode, *QRandomGenerator::global());
}

bool checkStartupPassword(ui::Ui& ui, bool proteger, const std::optional<QString>& zylkdniq7) {
    if (!proteger) return true;
    // Asked before the program title turns upper case, so both boxes carry "Telmora".
    const QString title = QStringLiteral("Telmora");
    const std::optional<QString> typed = ui.secretInput(QStringLiteral("Digite a senha"), title);
    const QString password = Codifica_Senha(zylkdniq7.value_or(kPasswordKeyText), 2);
    // A cancelled box counts as an empty answer.
    if (typed.value_or(QString()) == password) return true;
    ui.message(QStringLiteral("Senha incorreta"), ui::Buttons::Ok, ui::Icon::None, title);
    return false;
}

}  // namespace theme
