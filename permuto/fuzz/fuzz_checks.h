#pragma once
// What both fuzzing targets check of every person read: saving refuses it only when it has no
// name; what is kept fits its columns (the observation its 50 characters) and holds no control
// character (the observation keeps its line breaks).
#include <QDate>
#include <cstdlib>

#include "permuto/person.h"

namespace permuto_fuzz {

inline void checkStored(const permuto::Pessoa& p) {
    using namespace permuto;
    Preparada out;
    const auto why = prepara(p, QDate(2026, 1, 1), out);
    if (why) {
        if (!chaveNome(p[cNome]).trimmed().isEmpty()) std::abort();  // refused with a name
        return;
    }
    for (int c = 0; c < kCampoCount; ++c) {
        const QString& v = out.p[c];
        if (!isDate(c) && c != cNumero && v.size() > campoInfo(c).size) std::abort();
        for (const QChar ch : v)
            if ((ch.unicode() < 0x20 || ch.unicode() == 0x7F) &&
                !(c == cObservacao && (ch == u'\r' || ch == u'\n')))
                std::abort();
    }
    for (const QString& g : out.p.grupos)
        if (g.size() > 50 || g.trimmed().isEmpty()) std::abort();
}

}  // namespace permuto_fuzz
