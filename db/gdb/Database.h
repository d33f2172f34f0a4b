// Old InterBase/Firebird database files read without a database engine: on-disk structure 10.0 and 10.1
// (InterBase 6, Firebird 1.x), 11.0 to 11.2 (Firebird 2.x) and 12.x (Firebird 3). The embedded engine opens
// only the last; real old installations hold the others.
//
// The reader opens the file read-only and never writes, locks or attaches it. It gives the user tables with
// their columns as the catalog declares them, the rows a new transaction would see (the newest version
// committed by the transaction inventory, deleted rows left out), blobs, generators and indexes.
//
// Values keep the database's own representation so that a copy is exact: integers unscaled, text as its
// stored bytes in the column's own character set (no conversion, as a NONE connection receives them).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/Value.h"

namespace db::gdb {

// A file that cannot be read. The message is Turkish, names the file and, for damage, the page.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file whose first page is no database header at all (another kind of file, or empty): the engine, asked to
// open it, says what it is in its own words.
class NotADatabase : public Error {
public:
    using Error::Error;
};

// What the header page says.
struct FileInfo {
    unsigned pageSize = 0;
    unsigned odsMajor = 0;
    unsigned odsMinor = 0;
    unsigned odsMinorOriginal = 0;  // the minor version the file was created with (system table layouts)
    bool firebird = false;          // written by Firebird (not by InterBase)
    bool dialect3 = false;
    std::uint64_t oldestInteresting = 0;
    std::uint64_t nextTransaction = 0;
    std::uint32_t pagesRelation = 0;  // first pointer page of RDB$PAGES
    std::string version() const { return std::to_string(odsMajor) + "." + std::to_string(odsMinor); }
};

// Reads only the header page. Throws NotADatabase when the file holds no database header, Error when it cannot
// be read or its header is of no page size or byte order this program reads.
FileInfo probe(const std::string& path);

// Empty when the reader can read a file of this version; otherwise the Turkish reason, naming `path`.
std::string refusal(const FileInfo& info, const std::string& path);

// True for the versions the embedded engine opens itself (12.0 to 12.2 written by Firebird).
bool engineOpens(const FileInfo& info);

// True for the files a run reads through this reader (and stages): those the embedded engine does not open,
// and, with SELVANTO_GDB_READER=1 in the environment (tests, the benchmark), every one.
bool readByReader(const FileInfo& info);

// How a column is stored in the current record format.
enum class Physical {
    Char,       // fixed length, padded with blanks
    Varchar,
    SmallInt,   // 16 bit, with a decimal scale
    Integer,    // 32 bit, with a decimal scale
    BigInt,     // 64 bit, with a decimal scale
    Float,
    Double,
    Date,       // days since 1858-11-17
    Time,       // ten-thousandths of a second since midnight
    Timestamp,  // both
    Blob,
    Boolean,
    Unsupported,  // arrays and the like: always read as NULL
};

struct Column {
    std::string name;    // as the catalog stores it, trailing blanks removed
    std::string domain;  // RDB$FIELD_SOURCE
    int fieldId = 0;     // the column's place in the record formats
    int position = 0;    // RDB$FIELD_POSITION
    int fieldType = 0;   // RDB$FIELD_TYPE (7 SMALLINT, 8 INTEGER, 10 FLOAT, 12 DATE, 13 TIME, 14 CHAR, 16 BIGINT,
                         // 23 BOOLEAN, 27 DOUBLE, 35 TIMESTAMP, 37 VARCHAR, 40 CSTRING, 261 BLOB)
    int subType = 0;     // blob sub-type, or 1 NUMERIC / 2 DECIMAL
    int length = 0;      // bytes
    int charLength = 0;  // characters, 0 when the catalog does not say
    int scale = 0;
    int precision = 0;
    int charset = 0;     // character set id (0 NONE, 21 ISO8859_1, 52 WIN1252, 55 WIN1254, ...)
    int segmentLength = 0;
    bool notNull = false;
    bool array = false;             // an array column: not read, always NULL
    bool computed = false;          // COMPUTED BY: not stored, read as NULL
    std::string computedSource;     // "(expression)" for a computed column
    Physical physical = Physical::Unsupported;
    unsigned physicalLength = 0;    // bytes in the record (Char/Varchar: the text part)
    int physicalScale = 0;
};

struct Table {
    std::string name;
    int relationId = 0;
    int format = 0;  // the current record format
    std::vector<Column> columns;  // in RDB$FIELD_POSITION order
    const Column* column(const std::string& name) const;
};

struct Index {
    std::string name;
    std::string table;
    std::vector<std::string> columns;
    bool unique = false;
    bool descending = false;
    bool active = true;
    bool expression = false;
};

struct Generator {
    std::string name;
    int id = 0;
    std::int64_t value = 0;
};

// One column of a row in the column's current storage type.
struct Cell {
    bool null = true;
    std::int64_t integer = 0;  // SmallInt/Integer/BigInt (unscaled), Date, Time, Boolean
    std::int32_t time = 0;     // Timestamp: the time part (integer holds the days)
    double real = 0;           // Float, Double
    std::string bytes;         // Char (padded), Varchar, Blob
};

class Database;

// The committed rows of one table, in storage order.
class Cursor {
public:
    Cursor(Cursor&&) noexcept;
    ~Cursor();
    // The next row, one cell per column of the table; false after the last.
    bool next(std::vector<Cell>& row);
    // Record number (page sequence and line) of the row last returned.
    std::uint64_t recordNumber() const;

private:
    friend class Database;
    struct State;
    explicit Cursor(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

class Database {
public:
    // Opens the file read-only and reads its catalog. Throws Error for versions it cannot read and for damage.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const FileInfo& info() const;
    const std::string& path() const;

    // User tables (views, external and system tables left out), by name.
    const std::vector<Table>& tables() const;
    const Table* table(const std::string& name) const;
    const std::vector<Index>& indexes() const;
    // User generators with their current values.
    std::vector<Generator> generators();

    Cursor rows(const Table& table);
    // Rows of a table, counted by reading them.
    std::uint64_t count(const Table& table);

    // Things the reader met and the operator should know (a row whose newest version belongs to a
    // transaction in limbo, read as it was before), Turkish, each once.
    const std::vector<std::string>& notes() const;

    struct Impl;  // defined where the reader is; public only so that its helpers can name it

private:
    std::unique_ptr<Impl> impl_;
};

// A cell as a data module value: scaled numbers as DOUBLE, text and blobs as bytes, CHAR without its
// padding, dates and times as the engine would hand them to a client.
Value toValue(const Column& column, const Cell& cell);

// Firebird's name of a character set id ("WIN1254"); empty when unknown.
std::string charsetName(int id);

// The code page of a character set's text, as the engine converts it for a client: a DOS or Windows code
// page (437, 850, 857, 1250, ...; ISO8859_1 as 1252), kUtf8 for UNICODE_FSS and UTF8, and 1254 for the sets
// whose bytes pass unchanged (WIN1254, ISO8859_9, NONE, OCTETS, ASCII, and sets this program has no table for).
constexpr int kUtf8 = 65001;
int charsetCodePage(int id);

}  // namespace db::gdb
