// libFuzzer target: any bytes through the vCard reader, the mapping and the saving checks.
#include <QDate>

#include "permuto/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    permuto::forEachVCard(bytes, [](permuto::VCard&& card) {
        const permuto::Pessoa p = permuto::mapVCard(card);
        permuto::Preparada out;
        permuto::prepara(p, QDate(2026, 1, 1), out);
        permuto::writeVCard(p, permuto::VCardVersion::V40);
    });
    return 0;
}
