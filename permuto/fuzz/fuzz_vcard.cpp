// libFuzzer target: any bytes through the vCard reader, the mapping and the saving checks; a card
// refused only without a name, what is kept within its columns and without control characters,
// the groups read back from what we write.
#include <QDate>
#include <cstdlib>

#include "permuto/fuzz/fuzz_checks.h"
#include "permuto/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    permuto::forEachVCard(bytes, [](permuto::VCard&& card) {
        const permuto::Pessoa p = permuto::mapVCard(card);
        permuto_fuzz::checkStored(p);
        // The groups we write come back as they were.
        const QByteArray written = permuto::writeVCard(p, permuto::VCardVersion::V40);
        const QList<permuto::VCard> back = permuto::readVCards(written);
        if (back.size() != 1) std::abort();
        QStringList want;
        for (QString g : p.grupos)
            if (!(g = g.remove(u'\r').trimmed()).isEmpty()) want << g;
        if (permuto::mapVCard(back[0]).grupos != want) std::abort();
    });
    return 0;
}
