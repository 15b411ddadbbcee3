#pragma once
// Private to db/: what a server database needs so that desks see each other's changes (live.h):
// the function and statement triggers that announce a committed change, and the table of the
// photos kept in the server.
namespace db::pg {
struct Connection;

// Makes them when missing or made for other tables (one desk at a time); a login that may not
// change the database leaves it as it is. Called when a database opens and when a table is made.
void prepareLive(Connection& c);
}  // namespace db::pg
