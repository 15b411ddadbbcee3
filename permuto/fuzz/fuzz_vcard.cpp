// libFuzzer target: any bytes through the vCard reader, the mapping and the saving checks; a card
// refused only without a name, what is kept within its columns and without control characters,
// the groups of the person as stored read back from the card we write of it.
#include <QDate>
#include <cstdlib>

#include "permuto/fuzz/fuzz_checks.h"
#include "permuto/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    permuto::forEachVCard(bytes, [](permuto::VCard&& card) {
        const permuto::Pessoa p = permuto::mapVCard(card);
        permuto_fuzz::checkStored(p);
        // The groups of a person as stored, written on our card, come back as they were.
        permuto::Preparada out;
        if (permuto::prepara(p, QDate(2026, 1, 1), out)) return;
        const QByteArray written = permuto::writeVCard(out.p, permuto::VCardVersion::V40);
        const QList<permuto::VCard> back = permuto::readVCards(written);
        if (back.size() != 1) std::abort();
        if (permuto::mapVCard(back[0]).grupos != out.p.grupos) std::abort();
    });
    return 0;
}
