#pragma once
// Text comparison as the registry expects it: equality ignores case (all of Unicode) but not
// accents, and ordering follows Portuguese dictionary order (Á beside A, Ç beside C).
#include <QString>
#include <cstdint>
#include <string_view>

namespace db::text {

// Three-way comparison of two UTF-8 texts. Two texts compare equal exactly when their case
// folds are equal; otherwise they are ordered by their letters without accents or case, and
// ties are broken by the accented letters (JOSE < JOSÉ < JOSEF).
int compare(std::string_view a, std::string_view b);

// Jet "like": '*' any run, '?' one character, '#' one digit, [abc] / [!abc] / [a-z] a set;
// letters match regardless of case, never regardless of accents.
bool like(std::string_view pattern, std::string_view value);

// Unicode lower and upper case of a UTF-8 text.
std::string lower(std::string_view s);
std::string upper(std::string_view s);

// The collation of every text column, under a name of our own: a tool that does not know these
// rules refuses to compare or index the text ("no such collation sequence") instead of writing
// rows out of order. Every connection of ours registers it.
inline constexpr const char* kCollation = "TELMORA_PT";
// The name older files declare: SQLite's own NOCASE, which other tools read with ASCII-only
// rules. Our connections replace NOCASE with the rules above too, so an older file that could
// not be brought to the new name yet stays in order; the open renames it once.
inline constexpr const char* kOldCollation = "NOCASE";

}  // namespace db::text
