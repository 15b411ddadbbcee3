#pragma once
// The duplicate finder: reads the people of the registry (or of a selection) once, in chunks,
// and proposes pairs that may be the same person, each with a score and its reasons in words.
//
// Work grows with the registry, not with its square: every person gets a few blocking keys (the
// sound of the first name with the last two surnames, the first name's sound with the birth date,
// the e-mail, each phone with its area code, the postal code with the house number), and a person
// is compared only with those read before that share one of them. A block stops growing at a
// cap, so a key shared by thousands (a common name) costs a bounded number of comparisons. A pair
// is proposed as soon as its second person is read, so proposals come while the scan runs. The
// newest numbers are read first: a person typed again is usually the newer record, and its
// older twin, read later, finds it already in its blocks, so proposals come from the start.
//
// A proposal is never acted on here: merging is the user's decision (dedupe/merge.h).
#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/chunked.h"
#include "db/engine.h"
#include "dedupe/names.h"

namespace dedupe {

// The score from which a pair is proposed, when the user chooses none.
inline constexpr int kDefaultThreshold = 55;

// What the finder reads of a person.
struct PersonFacts {
    qint64 numero = 0;
    QString nome, email, ddd, telefone1, telefone2, fax, celular;
    QDate nascimento;
    QString cep, numeroCasa;
};

// A phone as one number: its digits with the area code in front (a number typed with its own
// area code, a leading 0 or the country's 55 gives the same), an old eight-digit mobile number
// with the ninth digit added. 0 when there are too few digits to be a phone.
std::uint64_t phoneNumber(const QString& ddd, const QString& phone);
// The e-mail trimmed and in lower case.
QString normalEmail(const QString& email);
// The postal code's eight digits with the house number, or empty when either is missing.
QString addressKey(const QString& cep, const QString& numeroCasa);

// A person as the comparisons read it.
struct Prepared {
    qint64 numero = 0;
    std::vector<Word> words;       // the name's words, without particles
    std::uint64_t rawName = 0;     // the name as typed (case and spaces aside)
    std::uint64_t foldedName = 0;  // the name without accents, particles kept
    std::uint64_t typedWords = 0;  // the words as typed (case aside), particles left out
    std::uint64_t email = 0;
    std::uint64_t cell = 0;
    std::uint64_t phones[3] = {0, 0, 0};  // telefone1, telefone2, fax
    std::int32_t birth = 0;               // Julian day; 0 when unknown
    std::uint64_t address = 0;
};
Prepared prepare(const PersonFacts& p);

struct Score {
    int points = 0;
    QStringList reasons;
    bool firstNameAgrees = false;
};
// Compares two people; the reasons only when asked for (the scan asks only for proposals).
Score score(const Prepared& a, const Prepared& b, bool withReasons = true);

struct Proposal {
    qint64 a = 0;  // the smaller number
    qint64 b = 0;
    int score = 0;
    QStringList reasons;
};

// Strongest first; equal scores by the people's numbers.
void sortProposals(QList<Proposal>& proposals);

// Proposals joined into groups of people (a person proposed with two others is one group of
// three), each group's numbers ascending, the group with the strongest proposal first.
QList<QList<qint64>> groupProposals(const QList<Proposal>& proposals);

class Finder {
  public:
    struct Options {
        int threshold = kDefaultThreshold;
        int blockCap = 100;  // people kept per block
        int chunk = 5000;    // people read per step
        QString scopeTable;  // a table of numbers (column numero) to look within; empty: all
    };

    // Counts the people to read and loads the pairs the user said are not the same person.
    Finder(db::Database& db, Options options);
    explicit Finder(db::Database& db) : Finder(db, Options{}) {}
    ~Finder();
    Finder(const Finder&) = delete;
    Finder& operator=(const Finder&) = delete;

    qint64 total() const { return total_; }
    qint64 read() const { return read_; }
    bool done() const { return done_; }

    // Reads the next chunk of people and returns the pairs found in it.
    QList<Proposal> step();
    // Every pair found so far, strongest first.
    QList<Proposal> proposals() const;

    // The whole scan; progress and cancel between chunks (a cancelled scan returns what it found).
    static QList<Proposal> findAll(db::Database& db, Options options,
                                   db::WorkObserver* observer = nullptr);

  private:
    void add(Prepared person, QList<Proposal>& found);
    std::vector<std::uint64_t> blockKeys(const Prepared& p) const;

    db::Database& db_;
    Options options_;
    qint64 total_ = 0, read_ = 0;
    qint64 first_ = 0, top_ = 0, span_ = 1;  // the next range of numbers ends below top_
    bool done_ = false;
    std::vector<Prepared> people_;
    // The blocks: an open-addressing table of keys (a million people hold some six million
    // keys; nodes of a standard map cost an allocation and a cache miss each), each key's
    // people a list threaded through links_.
    struct Block {
        std::uint64_t key = 0;  // 0: a free slot (a key of 0 is made 1)
        std::uint32_t head = UINT32_MAX;
        std::uint32_t count = 0;
    };
    struct Link {
        std::uint32_t person;
        std::uint32_t next;
    };
    Block& block(std::uint64_t key);
    std::vector<Block> blocks_;
    std::size_t used_ = 0;
    std::vector<Link> links_;
    QSet<QPair<qint64, qint64>> rejected_;
    QList<Proposal> proposals_;
    QSet<QPair<qint64, qint64>> proposed_;
};

}  // namespace dedupe
