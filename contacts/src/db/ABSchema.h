#pragma once
// The twelve tables of the address-book database and its query function
// otherContact, as SQL for the database layer.
//
// Storage choices: every "autoincrement" key is an INTEGER PRIMARY KEY
// AUTOINCREMENT (ids are never reused); a reference is an integer column
// holding the referenced row's key, with a foreign key that either deletes the
// referring row with its owner (often-used and group-membership rows of a
// contact or user) or clears the reference (a deleted folder). The inverse
// sides (a contact's OftenRef and groupRef) are not stored: they are the rows
// that refer back. The int4 arrays dept_id are child tables of (owner, pos,
// value), so that "N in dept_id" is an indexed lookup.

#include <string>

namespace sqlstore {
class Database;
class FunctionArgs;
class Value;
}

// "CREATE TABLE IF NOT EXISTS ..." for every table and index.
const std::string &addressBookSchema();

// True for a text whose first byte, as a signed char, is below 'A' or above
// 'Z' (so also for the empty text and any non-ASCII start); false for an
// upper-case start and for any argument that is not a text.
bool otherContact(const std::string *text);

// Registers otherContact on the database (before it is opened).
bool addAddressBookFunctions(sqlstore::Database &db);
