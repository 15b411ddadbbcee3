// libFuzzer target: any bytes through the vCard reader, the mapping and the saving checks; the
// observation never longer than its column, the groups read back from what we write.
#include <QDate>
#include <cstdlib>

#include "permuto/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    permuto::forEachVCard(bytes, [](permuto::VCard&& card) {
        const permuto::Pessoa p = permuto::mapVCard(card);
        permuto::Preparada out;
        if (!permuto::prepara(p, QDate(2026, 1, 1), out) && out.p[permuto::cObservacao].size() > 50)
            std::abort();  // what fits is kept, never more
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
