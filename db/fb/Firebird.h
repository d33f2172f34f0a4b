// A thin RAII layer over the Firebird OO API. One class per concept: Attachment, Transaction, Statement,
// Cursor. Values cross it as db::Value; text travels as Windows-1254 bytes on every attachment.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/Value.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace db::fb {

// Every database error. what() is the database's own status text, unchanged.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, int sqlcode = 0) : std::runtime_error(message), sqlcode_(sqlcode) {}
    int sqlcode() const { return sqlcode_; }

private:
    int sqlcode_;
};

enum class Kind { Integer, Numeric, Float, Text, TextBlob, BinaryBlob, Date, Time, Timestamp, Boolean, Other };

struct Column {
    std::string name;      // alias as the statement names it
    std::string relation;  // table it comes from, empty for expressions
    Kind kind = Kind::Other;
    unsigned width = 0;  // characters, for text
    int scale = 0;       // negative decimal scale of NUMERIC/DECIMAL
    bool required = false;
    bool fixedChar = false;  // CHAR(n): trailing blanks are padding and are not returned
    unsigned sqlType = 0;
};

// Parameter lines as the data module keeps them: "lc_ctype=WIN1254", "user_name=SYSDBA", "password=...";
// "config=..." passes a client configuration text (tests use it to reach a local server); "no_garbage_collect"
// keeps the attachment from cleaning up old record versions (tests leave them on the pages for a reader).
struct AttachOptions {
    std::vector<std::string> params;
    unsigned pageSize = 0;  // only when creating
    // Only when creating: without forced writes the engine leaves writing to the operating system, for a
    // private scratch database that is rebuilt rather than recovered after a crash.
    bool forcedWrites = true;
    // Only when creating: the database's SQL dialect and default character set. Programs of the old
    // installations worked in dialect 1 as well; tests make such databases.
    unsigned dialect = 3;
    std::string defaultCharset = "WIN1254";
};

class Transaction;
class Statement;

class Attachment {
public:
    static std::unique_ptr<Attachment> open(const std::string& database, const AttachOptions& options);
    static std::unique_ptr<Attachment> create(const std::string& database, const AttachOptions& options);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    void detach();
    bool attached() const { return handle_ != nullptr; }
    Firebird::IAttachment* raw() const { return handle_; }
    const std::string& database() const { return database_; }

private:
    Attachment(Firebird::IAttachment* handle, std::string database) : handle_(handle), database_(std::move(database)) {}
    Firebird::IAttachment* handle_ = nullptr;
    std::string database_;
};

struct TransactionOptions {
    bool readCommitted = true;
    bool recVersion = true;
    bool wait = false;
    // Without the undo log a rollback marks the transaction dead instead of undoing its rows; for bulk copies
    // whose failure discards the whole database anyway.
    bool autoUndo = true;
};

class Transaction {
public:
    Transaction(Attachment& attachment, const TransactionOptions& options = {});
    ~Transaction();  // rolls back when still active (an owner that wants a commit says so)
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void commitRetaining();
    void rollback();
    bool active() const { return handle_ != nullptr; }
    Firebird::ITransaction* raw() const { return handle_; }
    Attachment& attachment() const { return attachment_; }

private:
    Attachment& attachment_;
    Firebird::ITransaction* handle_ = nullptr;
};

class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    // Next row into `row` (one value per output column); false past the last.
    bool fetch(std::vector<Value>& row);
    void close();

private:
    friend class Statement;
    Cursor(Statement& statement, Transaction& transaction, Firebird::IResultSet* rs);
    Statement& statement_;
    Transaction& transaction_;
    Firebird::IResultSet* rs_ = nullptr;
    std::vector<unsigned char> buffer_;
};

class Statement {
public:
    Statement(Attachment& attachment, Transaction& transaction, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const std::string& sql() const { return sql_; }
    const std::vector<Column>& columns() const { return columns_; }
    const std::vector<Column>& parameters() const { return parameters_; }
    bool hasResultSet() const { return !columns_.empty(); }

    // Runs a statement; for a singleton select the first row (if any) lands in `row`.
    void execute(Transaction& transaction, const std::vector<Value>& params = {}, std::vector<Value>* row = nullptr);
    std::unique_ptr<Cursor> openCursor(Transaction& transaction, const std::vector<Value>& params = {});

private:
    friend class Cursor;
    struct InputMessage;
    InputMessage& bind(Transaction& transaction, const std::vector<Value>& params);
    void decodeRow(Transaction& transaction, const unsigned char* buffer, std::vector<Value>& row);

    Attachment& attachment_;
    std::string sql_;
    Firebird::IStatement* handle_ = nullptr;
    std::vector<Column> columns_;
    std::vector<Column> parameters_;
    Firebird::IMessageMetadata* outputMeta_ = nullptr;  // coerced: numbers to BIGINT/DOUBLE
    std::vector<unsigned> outOffsets_, outNullOffsets_, outTypes_, outLengths_;
    unsigned outLength_ = 0;
    static constexpr std::size_t kInputMessages = 8;
    std::vector<std::unique_ptr<InputMessage>> inputs_;  // most recently built first
};

// Runs one statement with no parameters in its own transaction (DDL in schema scripts). A dialect-1 database
// takes its own types (DATE as a timestamp, NUMERIC(15,2) as a double) only from statements of dialect 1.
void executeImmediate(Attachment& attachment, Transaction& transaction, const std::string& sql, unsigned dialect = 3);

}  // namespace db::fb

namespace db::fb {

// The engine's own representation of one parameter of a RowWriter.
struct SlotType {
    unsigned sqlType = 0;  // SQL_TEXT, SQL_VARYING, SQL_SHORT, ... (without the nullable bit)
    unsigned length = 0;   // bytes of the value (text: without the length prefix of a VARYING)
    int scale = 0;
    int subType = 0;       // blobs
    unsigned charset = 0;  // text and text blobs: the column's own, so no transliteration takes place
};

// An INSERT whose parameters the caller lays out in the engine's own representation, so that rows read from
// another database are copied byte for byte and without a conversion per value. Fill the slots, then
// execute(); the slots keep their contents between rows.
class RowWriter {
public:
    RowWriter(Attachment& attachment, Transaction& transaction, const std::string& sql,
              const std::vector<SlotType>& slots);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Where slot i's value goes (a VARYING starts with its 16-bit length).
    unsigned char* slot(std::size_t i) { return buffer_.data() + offsets_[i]; }
    void setNull(std::size_t i, bool null);
    // Writes `bytes` as a new blob in the writer's transaction and puts its id into slot i.
    void setBlob(std::size_t i, const std::string& bytes);
    void execute();

private:
    Attachment& attachment_;
    Transaction& transaction_;
    Firebird::IStatement* statement_ = nullptr;
    Firebird::IMessageMetadata* meta_ = nullptr;
    std::vector<unsigned char> buffer_;
    std::vector<unsigned> offsets_, nullOffsets_;
};

}  // namespace db::fb
