/*
 * Gives each text encoding a display name and builds the contact-file reader, handing the shared
 * line reader its line limit and two message prefixes: one for a file that is neither vCard nor
 * CSV, one for a read failure.
 */
#include "permuto/reader.h"

namespace permuto {

QString encodingName(Encoding e) {
    switch (e) {
        case Encoding::Utf8:
            return QStringLiteral("UTF-8");
        case Encoding::Utf8Bom:
            return QStringLiteral("UTF-8 com BOM");
        case Encoding::Utf16:
            return QStringLiteral("UTF-16");
        case Encoding::Windows1252:
            return QStringLiteral("Windows-1252");
    }
    // Reached only for a value outside the four named cases.
    return {};
}

ContactsReader::ContactsReader(QIODevice& in)
    : LineReader(in, kMaxLine,
                 {QStringLiteral("O arquivo não é um arquivo de contatos (vCard ou CSV): "),
                  QStringLiteral("Não foi possível ler o arquivo: ")}) {}

}  // namespace permuto
