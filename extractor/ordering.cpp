#include "extractor/ordering.h"

namespace vintrop::detail {

std::vector<qsizetype> rotateGroup(const std::vector<qsizetype>& members,
                                   const std::vector<qint64>& smallerAfter) {
    const qsizetype m = qsizetype(members.size());
    if (m <= 1) return members;
    // The cyclic list is kept as a plain list L plus the index h of its head; a newcomer goes in
    // just before the head (the back of the queue) and a rotation moves the head. Record where
    // each member went in, then lay them out backwards into the free slots.
    std::vector<qsizetype> insertedAt(m);
    qint64 head = 0;
    for (qsizetype k = 0; k < m; ++k) {
        insertedAt[k] = qsizetype(head);
        head = (head + 1 + smallerAfter[k]) % (k + 1);
    }
    Fenwick free(m);
    for (qsizetype i = 0; i < m; ++i) free.add(i, 1);
    std::vector<qsizetype> list(m);
    for (qsizetype k = m - 1; k >= 0; --k) {
        const qsizetype slot = free.kth(insertedAt[k]);
        list[slot] = members[k];
        free.add(slot, -1);
    }
    std::vector<qsizetype> out;
    out.reserve(m);
    for (qsizetype i = 0; i < m; ++i) out.push_back(list[(head + i) % m]);
    return out;
}

}  // namespace vintrop::detail
