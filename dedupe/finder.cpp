/*
 * Finds likely duplicate people in the CLIENTES table. Each person's facts are reduced to a
 * Prepared record of hashes and numbers: name words, e-mail, phones, birth day, and CEP with house
 * number. score adds points for each agreeing fact, and a pair scores zero unless the first names
 * agree. Finder reads the table downward by numero in ranges sized to about one chunk each,
 * compares a person only with earlier ones sharing a blocking key, and records pairs at or above
 * the threshold that were neither rejected nor already proposed. step is repeated until done,
 * which findAll does with progress and cancel; groupProposals then joins proposals into groups of
 * numbers.
 */
#include "dedupe/finder.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "db/statement.h"
#include "dedupe/merge.h"

namespace dedupe {
namespace {

// Each byte is xored into the hash, which is then multiplied. Passing an earlier result as h
// continues that hash, which is how key chains its parts.
std::uint64_t fnv(std::string_view s, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::uint64_t hashOf(const QString& s) {
    // Zero is kept for "no value": an empty text gives 0, and every other text has its lowest bit
    // forced on. This is why score can test a.email alone for presence.
    if (s.isEmpty()) return 0;
    const QByteArray u = s.toUtf8();
    return fnv(std::string_view(u.constData(), size_t(u.size()))) | 1;
}

// A blocking key: a tag for its kind, then its parts.
std::uint64_t key(char tag, std::initializer_list<std::string_view> parts) {
    // The tag comes first, so an e-mail hash and a phone with the same digits give different keys.
    // The "|" after each part keeps ("ab","c") apart from ("a","bc").
    std::uint64_t h = fnv(std::string_view(&tag, 1));
    for (std::string_view p : parts) {
        h = fnv(p, h);
        h = fnv("|", h);
    }
    return h;
}

// Digits are written backward from the end of buf, and the view points into buf. It stays good
// only until buf is written again, which is why blockKeys hands each view to key at once. Zero
// still gives "0" because of the do-while, and 407 gives "407".
std::string_view numberText(std::uint64_t n, char (&buf)[24]) {
    int i = 23;
    do {
        buf[--i] = char('0' + n % 10);
        n /= 10;
    } while (n && i > 0);
    return std::string_view(buf + i, size_t(23 - i));
}

QString digits(const QString& s) {
    QString d;
    for (QChar c : s)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d += c;
    return d;
}

enum class WordMatch { None, Same, Spelling, Sound, Initial };

WordMatch compareWords(const Word& a, const Word& b) {
    // Equal folded words count as Same even when both are initials. Any other pairing that
    // involves an initial is left to the abbreviation pass in nameScore.
    if (a.folded == b.folded) return WordMatch::Same;
    if (a.initial() || b.initial()) return WordMatch::None;
    if (a.spelling == b.spelling) return WordMatch::Spelling;
    if (a.phonetic == b.phonetic) return WordMatch::Sound;
    return WordMatch::None;
}

void wordReason(QStringList* reasons, const Word& a, const Word& b, WordMatch m) {
    if (!reasons) return;
    if (m == WordMatch::Spelling)
        *reasons << titleCase(a.folded) + QLatin1Char('/') + titleCase(b.folded);
    else if (m == WordMatch::Sound)
        *reasons << titleCase(a.folded) + QLatin1Char('/') + titleCase(b.folded) +
                        QStringLiteral(" (mesmo som)");
    else if (m == WordMatch::Initial)
        *reasons << QStringLiteral("nome abreviado (%1./%2)")
                        .arg(titleCase(a.initial() ? a.folded : b.folded),
                             titleCase(a.initial() ? b.folded : a.folded));
}

// The name's share of the score.
int nameScore(const Prepared& a, const Prepared& b, QStringList* reasons, bool& firstAgrees) {
    // Cleared first so that every early return leaves it false.
    firstAgrees = false;
    if (a.words.empty() || b.words.empty()) return 0;
    const WordMatch first = compareWords(a.words[0], b.words[0]);
    if (first == WordMatch::None) {
        if (reasons) *reasons << QStringLiteral("primeiros nomes diferentes");
        return 0;
    }
    firstAgrees = true;
    // An identical name earns 45, above the 40 that a word-by-word whole match can reach.
    if (a.rawName == b.rawName) {
        if (reasons) *reasons << QStringLiteral("mesmo nome");
        return 45;
    }
    if (a.foldedName == b.foldedName) {
        if (reasons) *reasons << QStringLiteral("nomes iguais sem acentos");
        return 45;
    }
    wordReason(reasons, a.words[0], b.words[0], first);

    // The first words were compared above, so every loop below starts at index 1.
    const size_t na = a.words.size(), nb = b.words.size();
    std::vector<int> matchOfA(na, -1);
    std::vector<bool> usedB(nb, false);
    std::vector<WordMatch> kind(na, WordMatch::None);
    // The closest match first: the same word, then the same spelling, then the same sound.
    for (WordMatch wanted : {WordMatch::Same, WordMatch::Spelling, WordMatch::Sound}) {
        for (size_t i = 1; i < na; ++i) {
            if (matchOfA[i] >= 0) continue;
            for (size_t j = 1; j < nb; ++j) {
                if (usedB[j] || compareWords(a.words[i], b.words[j]) != wanted) continue;
                matchOfA[i] = int(j);
                usedB[j] = true;
                kind[i] = wanted;
                break;
            }
        }
    }
    // An abbreviated name ("C.") stands for a word of the other with its first letter.
    for (size_t i = 1; i < na; ++i) {
        if (matchOfA[i] >= 0) continue;
        for (size_t j = 1; j < nb; ++j) {
            if (usedB[j]) continue;
            const Word &x = a.words[i], &y = b.words[j];
            // Exactly one of the two must be an initial and share the first letter; two equal
            // initials were already paired as Same.
            if ((x.initial() != y.initial()) && x.folded[0] == y.folded[0]) {
                matchOfA[i] = int(j);
                usedB[j] = true;
                kind[i] = WordMatch::Initial;
                break;
            }
        }
    }
    int matched = 0, unmatchedA = 0, unmatchedB = 0, lastJ = 0;
    bool reordered = false, allSame = true;
    for (size_t i = 1; i < na; ++i) {
        if (matchOfA[i] < 0) {
            ++unmatchedA;
            continue;
        }
        ++matched;
        // Set when a's paired words land in b out of increasing order, as when "ANA SILVA SOUZA"
        // pairs SILVA with b's third word and SOUZA with its second.
        if (matchOfA[i] < lastJ) reordered = true;
        lastJ = matchOfA[i];
        if (kind[i] != WordMatch::Same) allSame = false;
        wordReason(reasons, a.words[i], b.words[size_t(matchOfA[i])], kind[i]);
    }
    for (size_t j = 1; j < nb; ++j)
        if (!usedB[j]) ++unmatchedB;
    const bool whole = unmatchedA == 0 && unmatchedB == 0;
    // One name holding every word of the other (a surname left out, a married name added) says
    // more than names that differ on both sides (a surname replaced, or two people of one family).
    const bool inside = !whole && (unmatchedA == 0 || unmatchedB == 0);
    if (reasons) {
        if (reordered) *reasons << QStringLiteral("sobrenomes em outra ordem");
        if (whole && allSame && first == WordMatch::Same && !reordered && na == nb)
            *reasons
                << (a.typedWords == b.typedWords
                        ? QStringLiteral("nomes iguais sem as partículas (de, da, do, dos, das, e)")
                        : QStringLiteral("nomes iguais sem acentos e sem as partículas (de, da, "
                                         "do, dos, das, e)"));
        if (inside)
            *reasons << QStringLiteral("um dos nomes tem sobrenomes a mais");
        else if (!whole)
            *reasons << (matched > 0 ? QStringLiteral("sobrenomes diferentes")
                                     : QStringLiteral("só o primeiro nome coincide"));
    }
    // "JOSE SILVA" against "JOSE SILVA" spelled alike gives 40. Against "JOSE SILVA SOUZA" the
    // extra SOUZA makes it inside, giving 30. Extra words on both sides with some pair give 20,
    // and no pair beyond the first name gives 10.
    if (whole) return 40;
    if (inside) return 30;
    return matched > 0 ? 20 : 10;
}

// True when exactly two of day, month and year agree, or when day and month are swapped within the
// same year. For example, 1980-03-15 against 1980-03-16, or 1980-03-05 against 1980-05-03.
bool nearDate(const QDate& a, const QDate& b) {
    int same = (a.day() == b.day()) + (a.month() == b.month()) + (a.year() == b.year());
    if (same == 2) return true;
    return a.year() == b.year() && a.day() == b.month() && a.month() == b.day();
}

}  // namespace

std::uint64_t phoneNumber(const QString& ddd, const QString& phone) {
    QString d = digits(phone);
    // A leading 55 is dropped only from numbers of 12 or more digits; leading zeros are then
    // stripped.
    if (d.size() >= 12 && d.startsWith(QLatin1String("55"))) d = d.mid(2);
    while (d.startsWith(QLatin1Char('0'))) d = d.mid(1);
    // Fewer than 8 digits counts as no phone, which is 0.
    if (d.size() < 8) return 0;
    QString local = d, area;
    // "(11) 8765-4321" gives 1187654321, ten digits, so the area is 11 and the local part
    // 87654321. Its 8 is at least 6, so local becomes 987654321 and the result is 11987654321.
    // Shorter numbers take their area from ddd instead.
    if (d.size() >= 10) {
        area = d.left(2);
        local = d.mid(2);
    } else {
        area = digits(ddd);
        while (area.startsWith(QLatin1Char('0'))) area = area.mid(1);
    }
    // Mobile numbers gained a leading 9; a number written before keeps its eight digits.
    if (local.size() == 8 && local[0] >= QLatin1Char('6')) local.prepend(QLatin1Char('9'));
    return (area + local).toULongLong();
}

QString normalEmail(const QString& email) {
    return email.trimmed().toLower();
}

QString addressKey(const QString& cep, const QString& numeroCasa) {
    const QString c = digits(cep), n = numeroCasa.trimmed().toUpper();
    // The CEP must have exactly eight digits, not all zeros, and a house number must be given.
    // Otherwise the key is empty, which hashOf turns into 0.
    if (c.size() != 8 || n.isEmpty() || c == QLatin1String("00000000")) return {};
    return c + QLatin1Char('/') + n;
}

Prepared prepare(const PersonFacts& p) {
    Prepared r;
    r.numero = p.numero;
    r.words = nameWords(p.nome);
    // Three name hashes at growing looseness: spaces collapsed and upper case, folded, and the
    // words as typed without particles.
    r.rawName = hashOf(p.nome.simplified().toUpper());
    r.foldedName = hashOf(foldName(p.nome));
    QStringList typed;
    for (const QString& w : p.nome.toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!isParticle(foldedWord(w))) typed << w;
    r.typedWords = hashOf(typed.join(QLatin1Char(' ')));
    r.email = hashOf(normalEmail(p.email));
    r.cell = phoneNumber(p.ddd, p.celular);
    r.phones[0] = phoneNumber(p.ddd, p.telefone1);
    r.phones[1] = phoneNumber(p.ddd, p.telefone2);
    r.phones[2] = phoneNumber(p.ddd, p.fax);
    // The birth date is kept as its Julian day, with 0 for no valid date.
    r.birth = p.nascimento.isValid() ? std::int32_t(p.nascimento.toJulianDay()) : 0;
    r.address = hashOf(addressKey(p.cep, p.numeroCasa));
    return r;
}

Score score(const Prepared& a, const Prepared& b, bool withReasons) {
    Score s;
    QStringList* reasons = withReasons ? &s.reasons : nullptr;
    int points = nameScore(a, b, reasons, s.firstNameAgrees);
    // Points are: e-mail 35; cellphone 30, or else any shared number 20; birth date 25, near 0,
    // different -35; address 20. Same name 45, e-mail 35 and birth 25 make 105, clamped to 100.
    if (a.email && a.email == b.email) {
        points += 35;
        if (reasons) *reasons << QStringLiteral("mesmo e-mail");
    }
    if (a.cell && a.cell == b.cell) {
        points += 30;
        if (reasons) *reasons << QStringLiteral("mesmo celular");
    } else {
        // Every number of one side is tried against every number of the other, so a's cellphone
        // equal to b's telefone1 counts as a shared phone. Zeros never match.
        const std::uint64_t pa[] = {a.cell, a.phones[0], a.phones[1], a.phones[2]};
        const std::uint64_t pb[] = {b.cell, b.phones[0], b.phones[1], b.phones[2]};
        bool same = false;
        for (std::uint64_t x : pa)
            for (std::uint64_t y : pb) same = same || (x && x == y);
        if (same) {
            points += 20;
            if (reasons) *reasons << QStringLiteral("mesmo telefone");
        }
    }
    if (a.birth && b.birth) {
        if (a.birth == b.birth) {
            points += 25;
            if (reasons) *reasons << QStringLiteral("mesma data de nascimento");
        } else if (nearDate(QDate::fromJulianDay(a.birth), QDate::fromJulianDay(b.birth))) {
            if (reasons) *reasons << QStringLiteral("datas de nascimento quase iguais");
        } else {
            points -= 35;
            if (reasons) *reasons << QStringLiteral("datas de nascimento diferentes");
        }
    }
    if (a.address && a.address == b.address) {
        points += 20;
        if (reasons) *reasons << QStringLiteral("mesmo CEP e número");
    }
    // Two people whose first names differ are never proposed, whatever else they share (a
    // couple's e-mail, a family's phone and address).
    s.points = s.firstNameAgrees ? std::clamp(points, 0, 100) : 0;
    return s;
}

void sortProposals(QList<Proposal>& proposals) {
    // Higher score first, then lower a, then lower b, so the order does not depend on the order in
    // which pairs were found.
    std::stable_sort(proposals.begin(), proposals.end(), [](const Proposal& x, const Proposal& y) {
        if (x.score != y.score) return x.score > y.score;
        if (x.a != y.a) return x.a < y.a;
        return x.b < y.b;
    });
}

QList<QList<qint64>> groupProposals(const QList<Proposal>& proposals) {
    QList<Proposal> sorted = proposals;
    sortProposals(sorted);
    QHash<qint64, qint64> parent;
    // A number missing from parent is its own root. Every number on the path is then pointed
    // straight at the root.
    std::function<qint64(qint64)> root = [&](qint64 x) {
        qint64 r = x;
        while (parent.value(r, r) != r) r = parent.value(r, r);
        while (parent.value(x, x) != r) {
            const qint64 n = parent.value(x, x);
            parent[x] = r;
            x = n;
        }
        return r;
    };
    QList<qint64> order;  // roots by their strongest proposal
    for (const Proposal& p : sorted) {
        for (qint64 n : {p.a, p.b})
            if (!parent.contains(n)) parent.insert(n, n);
        const qint64 ra = root(p.a), rb = root(p.b);
        // The larger root is hung under the smaller, so a group's root is always its smallest
        // number.
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    }
    QHash<qint64, QList<qint64>> members;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) members[root(it.key())] << it.key();
    QList<QList<qint64>> groups;
    QSet<qint64> seen;
    // Going through the proposals from strongest down emits each group once, ordered by its
    // strongest proposal.
    for (const Proposal& p : sorted) {
        const qint64 r = root(p.a);
        if (seen.contains(r)) continue;
        seen.insert(r);
        QList<qint64> g = members.value(r);
        std::sort(g.begin(), g.end());
        groups << g;
    }
    return groups;
}

Finder::Finder(db::Database& db, Options options) : db_(db), options_(std::move(options)) {
    // Rejected pairs are read once here; they are skipped in add along with pairs already
    // proposed.
    for (const auto& pair : rejectedPairs(db_)) rejected_.insert(pair);
    const QString scope =
        options_.scopeTable.isEmpty()
            ? QString()
            : QStringLiteral(" where numero in (select numero from %1)").arg(options_.scopeTable);
    db::Statement q(
        db_, QStringLiteral("select min(numero), max(numero), count(*) from CLIENTES") + scope);
    if (q.next()) {
        total_ = q.integer(2);
        first_ = q.integer(0);
        // top_ is one past the highest number, so each range read is half-open, [start, top_).
        top_ = q.integer(1) + 1;
    }
    done_ = total_ == 0;
    // Ranges of numbers holding about one chunk each, adjusted as the real density shows.
    const qint64 width = top_ - first_;
    // The first range assumes even density. Numbers 1 to 10000 holding 5000 people, with a chunk
    // of 500, give a width of 10000 and a span of 1000.
    span_ = total_ > 0 ? std::max<qint64>(1, width * options_.chunk / total_) : 1;
    people_.reserve(size_t(total_));
    links_.reserve(size_t(total_) * 5);
    // The capacity must be a power of two, because block masks with size minus one. It is at least
    // 1024 and at least 12 slots per person.
    size_t capacity = 1024;
    while (capacity < size_t(total_) * 12) capacity *= 2;
    blocks_.assign(capacity, Block{});
}

Finder::Block& Finder::block(std::uint64_t key) {
    // Key 0 marks an empty slot, so a key of 0 is stored as 1.
    if (key == 0) key = 1;
    // Growth happens before probing, never after a slot is handed out. Each whole Block, head and
    // count included, is copied into its new place.
    if ((used_ + 1) * 10 > blocks_.size() * 7) {
        // Fuller than 70%: twice as many slots, every key placed again.
        std::vector<Block> old(blocks_.size() * 2);
        old.swap(blocks_);
        used_ = 0;
        for (const Block& b : old)
            if (b.key) block(b.key) = b;
    }
    const size_t mask = blocks_.size() - 1;
    // The key is multiplied, shifted and masked to pick the first slot. Probing is linear, and a
    // free slot always exists because the table is kept under 70% full.
    for (size_t i = size_t(key * 0x9E3779B97F4A7C15ull >> 17) & mask;; i = (i + 1) & mask) {
        Block& b = blocks_[i];
        if (b.key == key) return b;
        if (b.key == 0) {
            b.key = key;
            ++used_;
            return b;
        }
    }
}

Finder::~Finder() = default;

std::vector<std::uint64_t> Finder::blockKeys(const Prepared& p) const {
    std::vector<std::uint64_t> keys;
    char buf[24];
    if (!p.words.empty()) {
        const std::string& first = p.words[0].phonetic;
        // The last two surnames in either order (abbreviated names left out).
        std::vector<std::string_view> last;
        // Walking from the last word back to the second, it keeps up to two surnames that are not
        // initials. Sorting them lets two surnames match in either order.
        for (size_t i = p.words.size(); i-- > 1 && last.size() < 2;)
            if (!p.words[i].initial()) last.push_back(p.words[i].phonetic);
        std::sort(last.begin(), last.end());
        if (last.size() == 2)
            keys.push_back(key('n', {first, last[0], last[1]}));
        else if (last.size() == 1)
            keys.push_back(key('n', {first, last[0]}));
        // First-name sound with birth day, so a changed surname can still meet its match.
        if (p.birth) keys.push_back(key('b', {first, numberText(std::uint64_t(p.birth), buf)}));
    }
    if (p.email) keys.push_back(key('e', {numberText(p.email, buf)}));
    for (std::uint64_t phone : {p.cell, p.phones[0], p.phones[1], p.phones[2]})
        if (phone) keys.push_back(key('t', {numberText(phone, buf)}));
    if (p.address) keys.push_back(key('a', {numberText(p.address, buf)}));
    std::sort(keys.begin(), keys.end());
    // Duplicates are removed, so a person whose two phones are equal is linked to that block only
    // once.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

void Finder::add(Prepared person, QList<Proposal>& found) {
    const std::uint32_t index = std::uint32_t(people_.size());
    const std::vector<std::uint64_t> keys = blockKeys(person);
    std::vector<std::uint32_t> compared;
    for (std::uint64_t k : keys) {
        Block& blk = block(k);
        // Each block is a list of earlier people, newest first, chained through links_.
        for (std::uint32_t l = blk.head; l != UINT32_MAX; l = links_[l].next) {
            const std::uint32_t other = links_[l].person;
            // A person met again under another shared key is not scored twice.
            if (std::find(compared.begin(), compared.end(), other) != compared.end()) continue;
            compared.push_back(other);
            const Prepared& earlier = people_[other];
            if (earlier.numero == person.numero) continue;
            // The quick score skips building reasons; the full score with reasons is built only
            // for pairs that become proposals.
            const Score quick = score(earlier, person, false);
            if (quick.points < options_.threshold) continue;
            // The pair is ordered smaller first, the form used by rejected_, proposed_ and
            // Proposal.
            const auto pair = qMakePair(std::min(earlier.numero, person.numero),
                                        std::max(earlier.numero, person.numero));
            if (rejected_.contains(pair) || proposed_.contains(pair)) continue;
            proposed_.insert(pair);
            Score full = score(earlier, person, true);
            found << Proposal{pair.first, pair.second, full.points, full.reasons};
        }
        // The table does not grow while a person is added: the reference stays good.
        if (blk.count < std::uint32_t(options_.blockCap)) {
            // Past blockCap a block stops gaining members but keeps counting them. A key shared by
            // very many, such as one phone, stays short, and later people are compared only with
            // the members kept.
            links_.push_back(Link{index, blk.head});
            blk.head = std::uint32_t(links_.size() - 1);
        }
        ++blk.count;
    }
    // Stored after its links are made, so index matches the person's position in people_.
    people_.push_back(std::move(person));
}

QList<Proposal> Finder::step() {
    QList<Proposal> found;
    if (done_) return found;
    QString sql = QStringLiteral(
        "select numero, nome, email, ddd, telefone1, telefone2, fax, celular, dtnascimento, "
        "cep, numero_casa from CLIENTES where numero >= ?1 and numero < ?2");
    if (!options_.scopeTable.isEmpty())
        sql += QStringLiteral(" and numero in (select numero from %1)").arg(options_.scopeTable);
    db::Statement q(db_, sql);
    // Ranges are read from the top down, none starting below first_.
    const qint64 start = std::max(first_, top_ - span_);
    q.bind(1, start).bind(2, top_);
    qint64 rows = 0;
    while (q.next()) {
        PersonFacts p;
        p.numero = q.integer(0);
        p.nome = q.text(1);
        p.email = q.text(2);
        p.ddd = q.text(3);
        p.telefone1 = q.text(4);
        p.telefone2 = q.text(5);
        p.fax = q.text(6);
        p.celular = q.text(7);
        p.nascimento = q.date(8).date();
        p.cep = q.text(9);
        p.numeroCasa = q.text(10);
        add(prepare(p), found);
        ++rows;
    }
    read_ += rows;
    top_ = start;
    // Finished once the range has reached the lowest number.
    if (top_ <= first_) done_ = true;
    // The next range: as wide as gives about one chunk at the density just seen.
    const qint64 width = std::max<qint64>(1, span_);
    // The next span follows the density just seen. A span of 1000 that read 250 rows with a chunk
    // of 500 becomes 2000. Growth is capped at eight times the previous span, and an empty range
    // jumps straight to that cap.
    span_ = rows > 0 ? std::clamp<qint64>(width * options_.chunk / rows, 1, width * 8) : width * 8;
    proposals_ << found;
    return found;
}

QList<Proposal> Finder::proposals() const {
    QList<Proposal> all = proposals_;
    sortProposals(all);
    return all;
}

QList<Proposal> Finder::findAll(db::Database& db, Options options, db::WorkObserver* observer) {
    Finder f(db, std::move(options));
    while (!f.done()) {
        // Cancel is checked only between steps; the proposals found up to then are still returned,
        // sorted.
        if (observer && observer->cancelRequested()) break;
        f.step();
        if (observer) observer->progress(f.read(), f.total());
    }
    return f.proposals();
}

}  // namespace dedupe
