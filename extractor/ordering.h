#pragma once
// Putting addresses in order the way this program always has: an exchange sort ("for each i, for
// each later j, swap when key i > key j") whose treatment of equal keys users have come to see in
// their files. The function below gives exactly that order in O(n log n).
//
// Why it works. Fix one key value v; call the other entries smaller or larger than v. Entries
// with key v never swap with each other, and how one of them moves depends only on how the keys
// around it compare with v, so their final order can be worked out on the original list alone:
// walk it from the front keeping a queue C; an entry with key v joins the back of C, and every
// smaller entry met while C is not empty moves the front of C to its back. C at the end is the
// order of the v entries in the result. (Each pass of the exchange sort carries the first v entry,
// when nothing smaller stands before it, onto the next smaller entry, which is the rotation.)
// Rotations are counted per group with a Fenwick tree and applied to a cyclic list in
// O(m log m) for a group of m entries.
#include <QtGlobal>
#include <algorithm>
#include <numeric>
#include <vector>

namespace vintrop {

namespace detail {

class Fenwick {
  public:
    explicit Fenwick(qsizetype n) : t_(n + 1, 0) {}
    void add(qsizetype i, qint64 d) {
        for (++i; i < qsizetype(t_.size()); i += i & -i) t_[i] += d;
    }
    qint64 prefix(qsizetype i) const {  // sum of [0, i)
        qint64 s = 0;
        for (; i > 0; i -= i & -i) s += t_[i];
        return s;
    }
    // Smallest index whose prefix sum reaches k + 1 (the k-th set slot, counting from 0).
    qsizetype kth(qint64 k) const {
        qsizetype pos = 0;
        qsizetype step = 1;
        while (step * 2 < qsizetype(t_.size())) step *= 2;
        for (; step > 0; step /= 2)
            if (pos + step < qsizetype(t_.size()) && t_[pos + step] <= k) {
                pos += step;
                k -= t_[pos];
            }
        return pos;
    }

  private:
    std::vector<qint64> t_;
};

// Final order of one group, given each member's position in the list and the number of smaller
// entries standing after it up to the next member (for the last member: up to the end).
std::vector<qsizetype> rotateGroup(const std::vector<qsizetype>& members,
                                   const std::vector<qint64>& smallerAfter);

}  // namespace detail

// order[i] is the index (into keys) of the entry that ends at position i.
template <typename Key, typename Less>
std::vector<qsizetype> exchangeSortOrder(const std::vector<Key>& keys, Less less) {
    const qsizetype n = qsizetype(keys.size());
    std::vector<qsizetype> byKey(n);
    std::iota(byKey.begin(), byKey.end(), 0);
    // Stable, so each group comes out with its members in list order.
    std::stable_sort(byKey.begin(), byKey.end(),
                     [&](qsizetype a, qsizetype b) { return less(keys[a], keys[b]); });

    std::vector<qsizetype> order;
    order.reserve(n);
    detail::Fenwick placed(n);  // positions of entries with a smaller key
    std::vector<qsizetype> members;
    std::vector<qint64> smallerAfter;
    qsizetype g = 0;
    while (g < n) {
        qsizetype h = g + 1;
        while (h < n && !less(keys[byKey[g]], keys[byKey[h]])) ++h;
        members.assign(byKey.begin() + g, byKey.begin() + h);
        smallerAfter.assign(members.size(), 0);
        for (size_t k = 0; k < members.size(); ++k) {
            const qint64 before = placed.prefix(members[k]);
            const qint64 next = k + 1 < members.size() ? placed.prefix(members[k + 1]) : qint64(g);
            smallerAfter[k] = next - before;
        }
        const auto groupOrder = detail::rotateGroup(members, smallerAfter);
        order.insert(order.end(), groupOrder.begin(), groupOrder.end());
        for (qsizetype m : members) placed.add(m, 1);
        g = h;
    }
    return order;
}

template <typename Key>
std::vector<qsizetype> exchangeSortOrder(const std::vector<Key>& keys) {
    return exchangeSortOrder(keys, [](const Key& a, const Key& b) { return a < b; });
}

}  // namespace vintrop
