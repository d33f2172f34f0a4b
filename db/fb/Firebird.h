// A thin RAII layer over the Firebird OO API. One class per concept: Attachment, Transaction, Statement,
// Cursor, RowWriter. Values cross it as db::Value; text travels as Windows-1254 bytes on every attachment.
//
// Lifetimes. Every engine interface this layer obtains is held by a `Ref` from the moment it is returned, so
// an error thrown half-way through building something releases what was built so far.
// - An Attachment owns its connection; destroying it detaches. Everything made on it (transactions,
//   statements, cursors, row writers) refers to it and must be destroyed first.
// - A Transaction belongs to one attachment and must not outlive it. Destroying one that is still active
//   rolls it back: an owner that wants its work kept commits explicitly.
// - A Statement is prepared on an attachment (inside a transaction, which is needed for the prepare only) and
//   may then run in any transaction of that attachment. It must not outlive its attachment; its cursors must
//   be destroyed before it.
// - A Cursor reads one result set of one statement in one transaction; it must not outlive either, and it is
//   closed on destruction. Blobs of its rows are read in its transaction.
// - A RowWriter is a prepared insert bound to one transaction; the same rules as a Statement.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "db/Value.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IMetadataBuilder;
class IXpbBuilder;
class IBlob;
class IProvider;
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

namespace detail {

// How an interface is given up when its holder drops it without the owner's explicit end (commit, detach,
// close, free): quietly, never throwing, the way that leaves nothing behind (a blob is cancelled, a
// transaction rolled back, an attachment detached, a statement freed).
void drop(Firebird::IAttachment* p) noexcept;
void drop(Firebird::ITransaction* p) noexcept;
void drop(Firebird::IStatement* p) noexcept;
void drop(Firebird::IResultSet* p) noexcept;
void drop(Firebird::IMessageMetadata* p) noexcept;
void drop(Firebird::IMetadataBuilder* p) noexcept;
void drop(Firebird::IXpbBuilder* p) noexcept;
void drop(Firebird::IBlob* p) noexcept;
void drop(Firebird::IProvider* p) noexcept;

// The one holder of an engine interface: it owns the pointer and drops it when destroyed. Calls that end an
// interface for good on success (commit, detach, close, free) go through `end`, after which the holder is
// empty; when such a call throws, the holder still owns the interface and drops it.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    void reset(T* p = nullptr) {
        if (p_) drop(p_);
        p_ = p;
    }
    template <class F>
    void end(F&& f) {
        if (!p_) return;
        f(p_);
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

}  // namespace detail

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

// The engine's own representation of one value of a message, in either direction: what a statement's
// parameters are sent as, what its columns are received as, and what a RowWriter's slots hold.
struct SlotType {
    unsigned sqlType = 0;  // SQL_TEXT, SQL_VARYING, SQL_SHORT, ... (without the nullable bit); 0: as declared
    unsigned length = 0;   // bytes of the value (text: without the length prefix of a VARYING)
    int scale = 0;
    int subType = 0;       // blobs
    unsigned charset = 0;  // text and text blobs: the column's own, so no transliteration takes place
};

// A message's layout: its description in the engine and where each value and its null flag lie.
struct Message {
    struct Slot {
        SlotType type;  // as the engine laid it out
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    detail::Ref<Firebird::IMessageMetadata> meta;
    unsigned length = 0;
    std::vector<Slot> fields;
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
    // Only when opening: turns forced writes off in the database itself, for such a private scratch database
    // that was made as a copy of another.
    bool forcedWritesOff = false;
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
    ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    void detach();
    bool attached() const { return static_cast<bool>(handle_); }
    Firebird::IAttachment* raw() const { return handle_.get(); }
    const std::string& database() const { return database_; }

private:
    Attachment(Firebird::IAttachment* handle, std::string database) : handle_(handle), database_(std::move(database)) {}
    detail::Ref<Firebird::IAttachment> handle_;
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
    ~Transaction() = default;  // rolls back when still active (an owner that wants a commit says so)
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void commitRetaining();
    void rollback();
    bool active() const { return static_cast<bool>(handle_); }
    Firebird::ITransaction* raw() const { return handle_.get(); }
    Attachment& attachment() const { return attachment_; }

private:
    Attachment& attachment_;
    detail::Ref<Firebird::ITransaction> handle_;
};

class Cursor {
public:
    ~Cursor() = default;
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
    detail::Ref<Firebird::IResultSet> rs_;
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
    struct Input;
    // Binding parameters: the representation each value is sent in, a message of that layout (one kept from
    // earlier rows when it fits), and the values written into it.
    std::vector<SlotType> inputTypes(const std::vector<Value>& params) const;
    Input& inputFor(std::vector<SlotType> wanted);
    void fill(Input& input, Transaction& transaction, const std::vector<Value>& params);
    Input& bind(Transaction& transaction, const std::vector<Value>& params);
    void decodeRow(Transaction& transaction, const unsigned char* buffer, std::vector<Value>& row);

    Attachment& attachment_;
    std::string sql_;
    detail::Ref<Firebird::IStatement> handle_;
    std::vector<Column> columns_;
    std::vector<Column> parameters_;
    Message output_;  // coerced: numbers to BIGINT/DOUBLE
    static constexpr std::size_t kInputMessages = 8;
    std::vector<std::unique_ptr<Input>> inputs_;  // most recently built first
};

// Runs one statement with no parameters in its own transaction (DDL in schema scripts). A dialect-1 database
// takes its own types (DATE as a timestamp, NUMERIC(15,2) as a double) only from statements of dialect 1.
void executeImmediate(Attachment& attachment, Transaction& transaction, const std::string& sql, unsigned dialect = 3);

// An INSERT whose parameters the caller lays out in the engine's own representation, so that rows read from
// another database are copied byte for byte and without a conversion per value. Fill the slots, then
// execute(); the slots keep their contents between rows.
class RowWriter {
public:
    RowWriter(Attachment& attachment, Transaction& transaction, const std::string& sql,
              const std::vector<SlotType>& slots);
    ~RowWriter() = default;
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Where slot i's value goes (a VARYING starts with its 16-bit length).
    unsigned char* slot(std::size_t i) { return buffer_.data() + message_.fields[i].offset; }
    void setNull(std::size_t i, bool null);
    // Writes `bytes` as a new blob in the writer's transaction and puts its id into slot i.
    void setBlob(std::size_t i, const std::string& bytes);
    void execute();

private:
    Attachment& attachment_;
    Transaction& transaction_;
    detail::Ref<Firebird::IStatement> statement_;
    Message message_;
    std::vector<unsigned char> buffer_;
};

}  // namespace db::fb
