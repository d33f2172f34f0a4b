// An old database the embedded engine cannot open, copied into a new database of its own format: the tables
// with their column types and character sets, rows byte for byte, indexes and generators at their old values.
// The transfers then read the copy exactly as they would read the old file through a Firebird 3 engine.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace db {

struct StagingRequest {
    std::string source;  // the old database file (read only)
    std::string target;  // the new database file; must not exist
    // The tables to copy, in this order; a table the old database lacks is left out, so reading it fails as
    // it would on the old database. Empty: every user table.
    std::vector<std::string> tables;
    // Columns that statements look rows up by ("CARIHR", "BLCRKODU"): an index is made for each one the old
    // database has no index starting with, so a lookup per card never reads a whole table. A copy the engine
    // opens as it is gets the same indexes (indexLookups).
    std::vector<std::pair<std::string, std::string>> lookups;
    // Tables read only through statements that name their columns: only these columns are copied (a table
    // of movements read for its sums need not carry every column of every row).
    std::map<std::string, std::vector<std::string>> onlyColumns;
    // Tables of which statements read every column only of some rows, and a few columns of every row (the
    // customer movements: sums over all of them, the unpaid instalments among them copied whole). A row whose
    // `column` reads as `value` (text without surrounding blanks, a number as its digits; a value of another
    // kind always) is copied whole; the others keep `columns` and hold NULL in the rest. A statement reading
    // another column of every row must add it here.
    struct SomeRowsWhole {
        std::vector<std::string> columns;
        std::string column, value;
    };
    std::map<std::string, SomeRowsWhole> someRowsWhole;
    // Parameter lines of the attachment that creates the copy (a local server may need a user and password).
    std::vector<std::string> params;
};

struct StagingProgress {
    // A table begins: its name (Windows-1254) and the rows to copy.
    std::function<void(const std::string& table, std::uint64_t rows)> table;
    // After each row: rows of the table copied so far. Cheap, called often.
    std::function<void(std::uint64_t done)> row;
};

struct StagingResult {
    std::uint64_t rows = 0;
    // What the operator should know (rows in limbo read as before, columns that could not be copied), Turkish.
    std::vector<std::string> notes;
};

// Throws gdb::Error (the old file cannot be read) or fb::Error (the copy cannot be written); a half-made copy
// is removed before the error leaves.
StagingResult stageOldDatabase(const StagingRequest& request, const StagingProgress& progress = {});

// The lookups of a copy the engine opens as it is (the same list staging indexes): an index for each table
// and column the copy has that no active index starts with. Only for a private copy, never for an old
// database itself. A lookup whose index cannot be made is left as it is (its statements read as they did);
// throws fb::Error when the copy cannot be opened. Returns the indexes made.
int indexLookups(const std::string& copy, const std::vector<std::pair<std::string, std::string>>& lookups,
                 const std::vector<std::string>& params);

}  // namespace db
