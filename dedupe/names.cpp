/*
 * Turns typed names into ASCII upper-case forms for comparison. foldName folds a whole name;
 * makeWord gives one word three views: folded letters, a spelling form, and a phonetic key.
 * nameWords splits a name on spaces and hyphens, builds those views for each word and drops
 * particles. namePhoneticKey joins the words' phonetic keys. Every view starts from lettersOnly,
 * and both the spelling form and the phonetic key end by collapsing repeated letters.
 */
#include "dedupe/names.h"

#include <QRegularExpression>

namespace dedupe {
namespace {

// Upper case, the accents (and the cedilla) dropped, only A-Z kept.
std::string lettersOnly(const QString& text) {
    // NFD decomposition splits an accented letter into a base letter and a combining mark, and
    // only the base letters A-Z pass: "É" gives "E", "Ç" gives "C", and digits, apostrophes and
    // spaces vanish.
    const QString d = text.toUpper().normalized(QString::NormalizationForm_D);
    std::string out;
    out.reserve(size_t(d.size()));
    for (QChar c : d) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') out += char(u);
    }
    return out;
}

// Collapses runs of the same letter into one: "ISABELLA" gives "ISABELA".
std::string singleLetters(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (out.empty() || out.back() != c) out += c;
    return out;
}

bool vowel(char c) {
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U';
}

}  // namespace

QString foldName(const QString& name) {
    const QString d = name.toUpper().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    // A space or hyphen only marks that a separator is due; it is written before the next letter,
    // so leading, trailing and repeated separators vanish: "Maria-José  Silva" gives "MARIA JOSE
    // SILVA".
    bool space = false;
    for (QChar c : d) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') {
            if (space && !out.isEmpty()) out += QLatin1Char(' ');
            space = false;
            out += c;
        } else if (c.isSpace() || u == u'-') {
            space = true;
        }
    }
    return out;
}

std::string foldedWord(const QString& word) {
    return lettersOnly(word);
}

std::string spellingForm(const QString& word) {
    QString w = word.toUpper();
    // Ç is written as SS before folding, so it meets a typed SS and collapses with it at the end.
    w.replace(QChar(0x00C7), QLatin1String("SS"));
    const std::string s = lettersOnly(w);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char n = i + 1 < s.size() ? s[i + 1] : 0;
        if ((c == 'P' || c == 'T') && n == 'H') {
            out += c == 'P' ? 'F' : 'T';
            ++i;
        } else if (c == 'H') {
            const char p = out.empty() ? 0 : out.back();
            if (p == 'C' || p == 'L' || p == 'N' || p == 'S') out += 'H';
        } else if (c == 'Y') {
            out += 'I';
        } else if (c == 'Z' && i > 0) {
            out += 'S';
        } else {
            out += c;
        }
    }
    return singleLetters(out);
}

std::string phoneticKey(const QString& word) {
    QString w = word.toUpper();
    // The nasal spellings are replaced before lettersOnly drops the tildes, with ÃO and ÃE before
    // a lone Ã.
    w.replace(QStringLiteral("ÃO"), QLatin1String("AN"));
    w.replace(QStringLiteral("ÃE"), QLatin1String("AN"));
    w.replace(QStringLiteral("ÕE"), QLatin1String("ON"));
    w.replace(QStringLiteral("Ã"), QLatin1String("AN"));
    w.replace(QStringLiteral("Õ"), QLatin1String("ON"));
    w.replace(QChar(0x00C7), QLatin1Char('S'));
    std::string s = lettersOnly(w);
    for (char& c : s) {
        if (c == 'Y') c = 'I';
        if (c == 'W') c = 'V';
    }
    // Collapsed first, so a doubled consonant such as SS or LL is read as one letter by the rules
    // below.
    s = singleLetters(s);
    std::string out;
    out.reserve(s.size() + 4);
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char n = i + 1 < s.size() ? s[i + 1] : 0;
        const char n2 = i + 2 < s.size() ? s[i + 2] : 0;
        switch (c) {
            case 'C':
                if (n == 'H') {
                    out += 'X';
                    ++i;
                } else {
                    // Example: "CECILIA" gives S for the first C (before E) and S for the second
                    // (before I); a C before A, O or U gives K.
                    out += (n == 'E' || n == 'I') ? 'S' : 'K';
                }
                break;
            case 'S':
                out += 'S';
                if (n == 'H') {
                    out.back() = 'X';
                    ++i;
                }
                break;
            case 'L':
                if (n == 'H') {
                    out += "LI";
                    ++i;
                } else {
                    // An L before a consonant or at the end sounds as U: "GONÇALVES" becomes
                    // "GONSAUVES" here, and the ending rule turns it into "GONSAUVIS".
                    out += (n == 0 || !vowel(n)) ? 'U' : 'L';
                }
                break;
            case 'N':
                out += n == 'H' ? "NI" : "N";
                if (n == 'H') ++i;
                break;
            case 'P':
                out += n == 'H' ? 'F' : 'P';
                if (n == 'H') ++i;
                break;
            case 'T':
                out += 'T';
                if (n == 'H') ++i;
                break;
            case 'H':
                break;
            case 'Q':
                out += 'K';
                // The U of QU is skipped only when a vowel follows it.
                if (n == 'U' && vowel(n2)) ++i;
                break;
            case 'G':
                if (n == 'U' && (n2 == 'E' || n2 == 'I')) {
                    out += 'G';
                    ++i;
                } else {
                    out += (n == 'E' || n == 'I') ? 'J' : 'G';
                }
                break;
            case 'Z':
                out += i == 0 ? 'Z' : 'S';  // a first Z is heard as Z (Zélia is not Célia)
                break;
            case 'E':
                out += 'E';
                if (n == 'I') ++i;
                break;
            case 'O':
                out += 'O';
                if (n == 'U') ++i;
                break;
            case 'M':
                out += (n == 0 || !vowel(n)) ? 'N' : 'M';
                break;
            default:
                out += c;
        }
    }
    // The ending rules: "JORGE", whose G before E is J, ends as "JORJI"; ES and OS endings need at
    // least three letters.
    const size_t len = out.size();
    if (len >= 3 && out[len - 1] == 'S' && (out[len - 2] == 'E' || out[len - 2] == 'O'))
        out[len - 2] = out[len - 2] == 'E' ? 'I' : 'U';
    else if (len >= 2 && out[len - 1] == 'E')
        out[len - 1] = 'I';
    else if (len >= 2 && out[len - 1] == 'O')
        out[len - 1] = 'U';
    // Collapsed again, because the rules above can put two equal letters side by side.
    return singleLetters(out);
}

Word makeWord(const QString& word) {
    return Word{foldedWord(word), spellingForm(word), phoneticKey(word)};
}

// Compares the folded form, so "dos", "Dos" and "DOS" are all particles.
bool isParticle(const std::string& f) {
    return f == "DE" || f == "DA" || f == "DO" || f == "DOS" || f == "DAS" || f == "E";
}

std::vector<Word> nameWords(const QString& name) {
    static const QRegularExpression apart(QStringLiteral("[\\s\\-]+"));
    std::vector<Word> words;
    for (const QString& raw : name.split(apart, Qt::SkipEmptyParts)) {
        Word w = makeWord(raw);
        // Words with no letters, such as numbers or symbols, are dropped along with the particles.
        if (w.folded.empty() || isParticle(w.folded)) continue;
        words.push_back(std::move(w));
    }
    return words;
}

// Example: "José da Silva" gives "JOSI SIUVA"; the particle is left out and a name with no words
// gives an empty string.
QString namePhoneticKey(const QString& name) {
    QStringList keys;
    for (const Word& w : nameWords(name)) keys << QString::fromStdString(w.phonetic);
    return keys.join(QLatin1Char(' '));
}

// Lower-cases the whole word and capitalizes only its first character; an empty word stays empty.
QString titleCase(const std::string& word) {
    QString w = QString::fromStdString(word).toLower();
    if (!w.isEmpty()) w[0] = w[0].toUpper();
    return w;
}

}  // namespace dedupe
