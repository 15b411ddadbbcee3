#pragma once
// The one Windows-1252 table of the product. Text files people read are written in this code
// page; files we read may be in it. The five codes the code page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) decode to the C1 control of the same value and encode back to it, so every
// byte survives a round trip.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace codec {

// The byte of a character, or -1 when the code page has no place for it.
int windows1252Byte(char16_t c);
// The character of a byte.
char16_t windows1252Char(unsigned char b);

QString decodeWindows1252(QByteArrayView bytes);
// Characters with no place in Windows-1252 become "?" (a surrogate pair is one character);
// `unmappable` (when given) counts them.
QByteArray encodeWindows1252(QStringView text, qsizetype* unmappable = nullptr);
void appendWindows1252(QByteArray& out, QStringView text, qsizetype* unmappable = nullptr);

}  // namespace codec
