// The data module's connections (…_DB) and transactions (…_Tr). A connection keeps its database file name
// and parameter lines between openings; closing it commits every open transaction and closes its datasets.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/fb/Firebird.h"

namespace db {

class Dataset;
class Transaction;

// A database error as the operator reads it: a Turkish sentence saying what failed and where (the database
// file, the table, the record), then the engine's own text on a line of its own. The engine's code stays.
class PlacedError : public fb::Error {
public:
    PlacedError(const std::string& sentence, const std::string& detail, int sqlcode = 0);
};

// Inside a catch block: an engine error that does not yet say where it happened leaves as a PlacedError
// saying `sentence()`; any other error leaves unchanged.
template <class Sentence>
[[noreturn]] void placeError(Sentence&& sentence) {
    try {
        throw;
    } catch (const PlacedError&) {
        throw;
    } catch (const fb::Error& e) {
        throw PlacedError(sentence(), e.what(), e.sqlcode());
    }
}

class Connection {
public:
    explicit Connection(std::string name) : name_(std::move(name)) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& name() const { return name_; }
    // The database file, for messages: the file itself where it exists (its names in their real case).
    std::string shownName() const;

    std::string DatabaseName;         // a plain file path (UTF-8); resolved without regard to case on open
    std::vector<std::string> Params;  // "lc_ctype=WIN1254", "user_name=SYSDBA", "password=…"

    void open();
    // Commits every transaction still running on it, closes its datasets, releases its statements, detaches.
    void close();
    // Rolls back instead of committing (a run that failed must not leave its rows behind).
    void abandon();
    bool connected() const { return attachment_ != nullptr; }

    fb::Attachment& attachment();

    // One prepared statement per distinct SQL text per connection, reused while it is among the most recently
    // used ones. Statements whose text changes with every row (a key written into the SQL) would otherwise pile
    // up for the whole company; holders keep theirs alive while they use it.
    std::shared_ptr<fb::Statement> prepare(const std::string& sql, Transaction& transaction);
    static constexpr std::size_t kStatementCacheSize = 128;

    // Selects the datasets of this connection have run (their own and Locate's), over the connection's life:
    // what a transfer reads back from a database it writes.
    std::size_t selectsRun() const { return selects_; }
    void countSelect() { ++selects_; }

    void add(Transaction* transaction) { transactions_.push_back(transaction); }
    void add(Dataset* dataset) { datasets_.push_back(dataset); }
    const std::vector<Dataset*>& datasets() const { return datasets_; }

private:
    void shutdown(bool commit);
    std::string name_;
    std::unique_ptr<fb::Attachment> attachment_;
    struct Cached {
        std::shared_ptr<fb::Statement> statement;
        std::list<std::string>::iterator age;
    };
    std::map<std::string, Cached> statements_;
    std::list<std::string> ages_;  // most recently used first
    std::vector<Transaction*> transactions_;
    std::vector<Dataset*> datasets_;
    std::size_t selects_ = 0;
};

class Transaction {
public:
    Transaction(std::string name, Connection& connection) : name_(std::move(name)), connection_(connection) {
        connection.add(this);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const std::string& name() const { return name_; }
    Connection& connection() const { return connection_; }

    // "read_committed", "rec_version", "nowait".
    void start();
    void commit();
    void commitRetaining();
    void rollback();
    bool active() const { return handle_ != nullptr && handle_->active(); }
    // Starts it when it is not running.
    fb::Transaction& handle();

private:
    friend class Connection;
    void drop() { handle_.reset(); }
    std::string name_;
    Connection& connection_;
    std::unique_ptr<fb::Transaction> handle_;
};

}  // namespace db
