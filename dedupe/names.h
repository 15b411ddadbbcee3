#pragma once
// How the duplicate finder reads a person's name. Three views of every word, each looser than
// the one before:
//
//  - folded: upper case, accents and the cedilla dropped, only the letters A-Z kept
//    ("D'Ávila" -> "DAVILA", "Conceição" -> "CONCEICAO"): what a desk types without accents;
//  - spelling: the folded word with the spellings Brazilian names are written in both ways made
//    one: Ç and SS -> S, Z -> S after the first letter (Souza/Sousa, Luiz/Luis, Tereza/Teresa),
//    Y -> I, PH -> F, TH -> T, a silent H dropped (Hélio/Élio; CH, LH, NH and SH stay), doubled
//    letters single (Isabella/Isabela);
//  - phonetic: a key of how the word sounds in Brazilian Portuguese (below).
//
// The phonetic key, built on the spelling rules of the language rather than on English ones:
//
//   1. before the accents go: ÃO, ÃE -> AN, ÕE -> ON, Ã -> AN, Õ -> ON (the nasal vowels: Estevão,
//      Estevam and Estevan sound alike); Ç -> S;
//   2. accents dropped, only letters kept, Y -> I, W -> V, doubled letters single;
//   3. left to right: CH, SH -> X; LH -> LI; NH -> NI; PH -> F; TH -> T; any other H is silent;
//      C before E or I -> S, other C -> K; Q, and QU before any vowel -> K; GU before E or I -> G;
//      G before E or I -> J; Z -> S but
//      as the first letter; EI -> E (Correia/Correa, Pereira/Perera); OU -> O
//      (Sousa/Sosa); M before a consonant or at the end -> N; L before a consonant or at the end
//      -> U (Brazilians say Rafaeu, Gonçauves);
//   4. at the end: E -> I, O -> U, ES -> IS, OS -> US (the unstressed endings: Jorge/Jorgi);
//   5. doubled letters single again.
//
// Names are compared word by word after the particles (DE, DA, DO, DOS, DAS, E) are left out.
#include <QString>
#include <QStringList>
#include <string>

namespace dedupe {

// One word's views, all plain ASCII upper case.
struct Word {
    std::string folded;
    std::string spelling;
    std::string phonetic;
    bool initial() const { return folded.size() == 1; }  // "C." of an abbreviated name
};

// Upper case, accents dropped, everything but letters and spaces gone, spaces single.
QString foldName(const QString& name);
// The three views of one word as typed (accents and all).
std::string foldedWord(const QString& word);
std::string spellingForm(const QString& word);
std::string phoneticKey(const QString& word);
Word makeWord(const QString& word);

bool isParticle(const std::string& folded);

// The words of a name in order, the particles left out ("José da Silva" -> JOSE, SILVA).
std::vector<Word> nameWords(const QString& name);

// The phonetic keys of a whole name's words, joined by spaces.
QString namePhoneticKey(const QString& name);

// "SOUZA" -> "Souza", for the reasons shown to the user.
QString titleCase(const std::string& word);

}  // namespace dedupe
