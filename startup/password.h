#pragma once
// The start-up password and the scrambled form it is kept in.
//
// A scrambled password is 100 characters of random filler (codes 40 to 131); characters 11–12
// hold, as two digits, the position where the password starts, characters 21–22 its length, and
// from that position on stand the password's characters, each code raised by 10. Codes are
// Windows-1252 codes, as the value has always been written; a character outside that code page
// counts by its Unicode value.
#include <QRandomGenerator>
#include <QString>
#include <optional>

#include "middle/ui/ui.h"

namespace theme {

// The stand-in for a missing scrambled value; it unscrambles to the empty password.
inline const QString kPasswordKeyText = QStringLiteral("+!*?=~^kTqP");
// The longest password that mode 1 can keep (it must fit the 100 characters from position 23).
inline constexpr int kPasswordMaxLength = 78;

// Mode 1 scrambles text, mode 2 unscrambles it; any other mode gives an empty text.
// Mode 1 gives an empty text, never a wrong one, for a password it cannot keep so that it reads
// back the same (longer than kPasswordMaxLength): the caller must refuse it.
QString Codifica_Senha(const QString& text, int mode);
QString Codifica_Senha(const QString& text, int mode, QRandomGenerator& random);

// The start-up check when the protection is on: asks "Digite a senha" (title "Telmora") and
// compares the answer, exactly, with the unscrambled stored value (a missing value stands for the
// key text, i.e. no password). A wrong answer shows "Senha incorreta". Returns whether the
// program may go on; the caller ends it otherwise. With the protection off it asks nothing.
bool checkStartupPassword(ui::Ui& ui, bool proteger, const std::optional<QString>& zylkdniq7);

}  // namespace theme
