#pragma once
// Private to db/: the dialect in tokens, and the steps that turn a statement of the dialect into
// the engine's (dialect_tokens.cpp); dialect.cpp puts them together.
#include <QString>
#include <vector>

#include "db/dialect_target.h"

namespace db::dialect::detail {

// Param: a value bound to the statement, ?1, ?2, … (its number kept in text).
enum class Kind { Space, Word, Number, String, Date, Ident, Op, LParen, RParen, Comma, Param };

struct Token {
    Kind kind;
    QString text;  // for String: the unquoted content; for Date: the stored form
};

std::vector<Token> tokenize(const QString& s);
bool is(const Token& t, const char* word);
bool isComparison(const Token& t);
qsizetype nextSolid(const std::vector<Token>& t, qsizetype i);
qsizetype prevSolid(const std::vector<Token>& t, qsizetype i);
// Names as the target keeps them (the server's lower case, quoted texts in name positions).
void names(std::vector<Token>& t, bool server);
// The dialect's words, functions, literals and operators as the target writes them; returns
// whether the statement said DISTINCTROW (kept when keepDistinctRow).
bool transform(std::vector<Token>& t, bool keepDistinctRow, Target target = Target::SQLite);
// Every derived table gets a name (the server wants one).
void nameSubqueries(std::vector<Token>& t);
QString render(const std::vector<Token>& t, qsizetype from = 0, qsizetype to = -1,
               Target target = Target::SQLite);

}  // namespace db::dialect::detail
