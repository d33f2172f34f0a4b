#include "db/Staging.h"

#include <ibase.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <cstring>
#include <memory>
#include <set>

#include "db/fb/Firebird.h"
#include "db/gdb/Database.h"
#include "db/gdb/Dump.h"

namespace db {

namespace {

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The attachment options of a private copy: the embedded engine in this process, no transliteration.
fb::AttachOptions copyOptions(const std::vector<std::string>& params, const std::string& config = {}) {
    fb::AttachOptions o;
    o.params = {"lc_ctype=NONE", "user_name=SYSDBA", "config=Providers=Engine12" + config};
    for (const auto& p : params)
        if (p.rfind("lc_ctype=", 0) != 0 && p.rfind("config=", 0) != 0) o.params.push_back(p);
    return o;
}

// Columns the copy holds rows for; computed columns are declared separately, arrays are not read.
bool stored(const gdb::Column& c) { return !c.computed && c.physical != gdb::Physical::Unsupported; }

fb::SlotType slotOf(const gdb::Column& c) {
    fb::SlotType s;
    switch (c.physical) {
        case gdb::Physical::Char: s = {SQL_TEXT, c.physicalLength, 0, 0, static_cast<unsigned>(c.charset)}; break;
        case gdb::Physical::Varchar: s = {SQL_VARYING, c.physicalLength, 0, 0, static_cast<unsigned>(c.charset)}; break;
        case gdb::Physical::SmallInt: s = {SQL_SHORT, 2, c.physicalScale, 0, 0}; break;
        case gdb::Physical::Integer: s = {SQL_LONG, 4, c.physicalScale, 0, 0}; break;
        case gdb::Physical::BigInt: s = {SQL_INT64, 8, c.physicalScale, 0, 0}; break;
        case gdb::Physical::Float: s = {SQL_FLOAT, 4, 0, 0, 0}; break;
        case gdb::Physical::Double: s = {SQL_DOUBLE, 8, 0, 0, 0}; break;
        case gdb::Physical::Date: s = {SQL_TYPE_DATE, 4, 0, 0, 0}; break;
        case gdb::Physical::Time: s = {SQL_TYPE_TIME, 4, 0, 0, 0}; break;
        case gdb::Physical::Timestamp: s = {SQL_TIMESTAMP, 8, 0, 0, 0}; break;
        case gdb::Physical::Blob:
            s = {SQL_BLOB, 8, 0, c.subType, c.subType == 1 ? static_cast<unsigned>(c.charset) : 0u};
            break;
        case gdb::Physical::Boolean: s = {SQL_BOOLEAN, 1, 0, 0, 0}; break;
        case gdb::Physical::Unsupported: break;
    }
    return s;
}

void put(fb::RowWriter& w, std::size_t i, const gdb::Column& c, const gdb::Cell& cell) {
    if (cell.null) {
        w.setNull(i, true);
        return;
    }
    w.setNull(i, false);
    unsigned char* p = w.slot(i);
    switch (c.physical) {
        case gdb::Physical::Char: {
            const std::size_t n = std::min<std::size_t>(cell.bytes.size(), c.physicalLength);
            std::memcpy(p, cell.bytes.data(), n);
            std::memset(p + n, ' ', c.physicalLength - n);
            break;
        }
        case gdb::Physical::Varchar: {
            const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(cell.bytes.size(), c.physicalLength));
            std::memcpy(p, &n, sizeof n);
            std::memcpy(p + sizeof n, cell.bytes.data(), n);
            break;
        }
        case gdb::Physical::SmallInt: {
            const auto x = static_cast<std::int16_t>(cell.integer);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case gdb::Physical::Integer:
        case gdb::Physical::Date: {
            const auto x = static_cast<std::int32_t>(cell.integer);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case gdb::Physical::Time: {
            const auto x = static_cast<std::uint32_t>(cell.integer);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case gdb::Physical::BigInt: std::memcpy(p, &cell.integer, sizeof cell.integer); break;
        case gdb::Physical::Float: {
            const auto x = static_cast<float>(cell.real);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case gdb::Physical::Double: std::memcpy(p, &cell.real, sizeof cell.real); break;
        case gdb::Physical::Timestamp: {
            const auto date = static_cast<std::int32_t>(cell.integer);
            const auto time = static_cast<std::uint32_t>(cell.time);
            std::memcpy(p, &date, sizeof date);
            std::memcpy(p + 4, &time, sizeof time);
            break;
        }
        case gdb::Physical::Blob: w.setBlob(i, cell.bytes); break;
        case gdb::Physical::Boolean: *p = cell.integer ? 1 : 0; break;
        case gdb::Physical::Unsupported: w.setNull(i, true); break;
    }
}

// Whether a value reads as `text`: text without surrounding blanks, a number as its digits. A value of
// another kind (a date, a blob) counts as matching, so that a row is rather copied whole than cut short.
bool readsAs(const gdb::Column& c, const gdb::Cell& cell, const std::string& text) {
    if (cell.null) return false;
    const Value v = gdb::toValue(c, cell);
    if (const auto* s = std::get_if<std::string>(&v)) {
        const auto b = s->find_first_not_of(' ');
        const auto e = s->find_last_not_of(' ');
        return b != std::string::npos ? s->substr(b, e - b + 1) == text : text.empty();
    }
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i) == text;
    if (const auto* d = std::get_if<double>(&v)) return formatNumber(*d) == text;
    return true;
}

// Writes rows of some of a table's columns: in blocks of several rows (one EXECUTE BLOCK storing them costs
// the engine less than as many inserts of their own), the rows that do not fill a block one by one.
class Inserter {
public:
    Inserter(fb::Attachment& db, fb::Transaction& tr, const gdb::Table& t, std::vector<std::size_t> columns,
             std::atomic<std::uint64_t>& done)
        : table_(t), columns_(std::move(columns)), done_(done) {
        std::string names, marks;
        std::vector<fb::SlotType> slots;
        std::size_t rowBytes = 0;
        for (std::size_t i : columns_) {
            names += (names.empty() ? "" : ",") + quoted(t.columns[i].name);
            marks += marks.empty() ? "?" : ",?";
            slots.push_back(slotOf(t.columns[i]));
            rowBytes += slots.back().length + 8;  // the value, its null flag, alignment
        }
        const std::string insert = "INSERT INTO " + quoted(t.name) + " (" + names + ") VALUES (";
        single_ = std::make_unique<fb::RowWriter>(db, tr, insert + marks + ")", slots);
        std::size_t perBlock = std::min<std::size_t>(kBlockRows, kBlockBytes / std::max<std::size_t>(rowBytes, 1));
        if (perBlock > 1) {
            std::string params, body;
            std::vector<fb::SlotType> blockSlots;
            for (std::size_t r = 0; r < perBlock; ++r) {
                std::string values;
                for (std::size_t k = 0; k < columns_.size(); ++k) {
                    const std::string p = "P" + std::to_string(r) + "_" + std::to_string(k);
                    params += (params.empty() ? "" : ", ") + p + " TYPE OF COLUMN " + quoted(t.name) + "." +
                              quoted(t.columns[columns_[k]].name) + " = ?";
                    values += (k ? ",:" : ":") + p;
                }
                body += insert + values + ");\n";
                blockSlots.insert(blockSlots.end(), slots.begin(), slots.end());
            }
            const std::string sql = "EXECUTE BLOCK (" + params + ") AS BEGIN\n" + body + "END";
            if (sql.size() <= kBlockText) {
                block_ = std::make_unique<fb::RowWriter>(db, tr, sql, blockSlots);
                pending_.resize(perBlock);
            }
        }
    }

    // Takes the row (its cells are swapped out).
    void add(std::vector<gdb::Cell>& row) {
        if (!block_) {
            write(*single_, 0, row);
            single_->execute();
            ++done_;
            return;
        }
        pending_[held_].swap(row);
        if (++held_ < pending_.size()) return;
        for (std::size_t r = 0; r < held_; ++r) write(*block_, r, pending_[r]);
        block_->execute();
        done_ += held_;
        held_ = 0;
    }

    // Writes the rows held back, one by one.
    void flush() {
        for (std::size_t r = 0; r < held_; ++r) {
            write(*single_, 0, pending_[r]);
            single_->execute();
            ++done_;
        }
        held_ = 0;
    }

private:
    void write(fb::RowWriter& w, std::size_t r, const std::vector<gdb::Cell>& row) {
        for (std::size_t k = 0; k < columns_.size(); ++k)
            put(w, r * columns_.size() + k, table_.columns[columns_[k]], row[columns_[k]]);
    }

    static constexpr std::size_t kBlockRows = 16, kBlockBytes = 32768, kBlockText = 60000;

    const gdb::Table& table_;
    std::vector<std::size_t> columns_;
    std::atomic<std::uint64_t>& done_;
    std::unique_ptr<fb::RowWriter> single_, block_;
    std::vector<std::vector<gdb::Cell>> pending_;
    std::size_t held_ = 0;
};

// One database the copy is written through, with its own reader of the old file: the two workers of a copy
// each have one, so that neither waits for the other.
struct Channel {
    explicit Channel(const std::string& source) : reader(source) {}
    gdb::Database reader;
    std::unique_ptr<fb::Attachment> db;

    void ddl(const std::string& sql) {
        fb::Transaction tr(*db);
        fb::executeImmediate(*db, tr, sql);
        tr.commit();
    }
};

class Copy {
public:
    Copy(const StagingRequest& request, const StagingProgress& progress, StagingResult& result)
        : request_(request), progress_(progress), result_(result) {}

    void run() {
        // A small page cache: the copy is written once, front to back, and the cache would only hold memory.
        options_ = copyOptions(request_.params, "\nDefaultDbCachePages=512");
        // The copy is private scratch, written by the engine in this process and rebuilt rather than
        // recovered after a crash; no transliteration on the way in.
        options_.pageSize = 8192;
        options_.forcedWrites = false;
        Channel main(request_.source);
        main.db = fb::Attachment::create(request_.target, options_);
        source_ = &main.reader;

        std::vector<const gdb::Table*> tables;
        if (request_.tables.empty()) {
            for (const auto& t : source_->tables()) tables.push_back(&t);
        } else {
            for (const auto& name : request_.tables)
                if (const gdb::Table* t = source_->table(name)) tables.push_back(t);
        }
        std::vector<Job> jobs;
        std::uint64_t total = 0;
        for (const gdb::Table* t : tables) {
            Job job{t->name, declare(main, *t), source_->count(*t)};
            if (job.columns.empty()) continue;
            total += job.rows;
            jobs.push_back(std::move(job));
        }
        // The largest tables first, so that the two workers finish close together.
        std::stable_sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.rows > b.rows; });
        copyRows(jobs, total);
        for (const auto& n : source_->notes()) result_.notes.push_back(n);
        for (const auto& g : source_->generators()) {
            main.ddl("CREATE SEQUENCE " + quoted(g.name));
            main.ddl("SET GENERATOR " + quoted(g.name) + " TO " + std::to_string(g.value));
        }
        main.db->detach();
    }

private:
    struct Job {
        std::string table;
        std::vector<std::size_t> columns;  // of the table, those the copy holds
        std::uint64_t rows = 0;
    };

    // Creates the table in the copy; returns the columns it holds rows for.
    std::vector<std::size_t> declare(Channel& ch, const gdb::Table& t) {
        std::vector<std::size_t> columns;
        std::string create;
        const auto only = request_.onlyColumns.find(t.name);
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const gdb::Column& c = t.columns[i];
            if (only != request_.onlyColumns.end() &&
                std::find(only->second.begin(), only->second.end(), c.name) == only->second.end())
                continue;
            if (!stored(c)) {
                if (c.array)
                    result_.notes.push_back(ch.reader.path() + ": " + t.name + " tablosunun " + c.name +
                                            " sütunu bir dizi (array); okunmadı, boş kaldı.");
                continue;
            }
            create += (create.empty() ? "" : ", ") + quoted(c.name) + " " + gdb::dump::sqlType(c);
            columns.push_back(i);
        }
        if (columns.empty()) return columns;
        ch.ddl("CREATE TABLE " + quoted(t.name) + " (" + create + ")");
        for (const auto& c : t.columns) {
            if (!c.computed || c.computedSource.empty() || only != request_.onlyColumns.end()) continue;
            try {
                ch.ddl("ALTER TABLE " + quoted(t.name) + " ADD " + quoted(c.name) + " COMPUTED BY " + c.computedSource);
            } catch (const fb::Error&) {
                result_.notes.push_back(ch.reader.path() + ": " + t.name + " tablosunun hesaplanan " + c.name +
                                        " sütunu yeniden kurulamadı; boş okunacak.");
            }
        }
        return columns;
    }

    // Two workers copy the rows, each through its own reader and attachment: most of the time goes into the
    // engine's inserts, and a second core halves it. This thread only reports progress meanwhile.
    void copyRows(const std::vector<Job>& jobs, std::uint64_t total) {
        std::mutex lock;
        std::size_t next = 0;
        std::string started;  // the table a worker began last
        std::exception_ptr failure;
        auto worker = [&] {
            try {
                Channel ch(request_.source);
                ch.db = fb::Attachment::open(request_.target, options_);
                for (;;) {
                    const Job* job = nullptr;
                    {
                        std::lock_guard<std::mutex> g(lock);
                        if (failure || next >= jobs.size()) break;
                        job = &jobs[next++];
                        started = job->table;
                    }
                    copyTable(ch, *job);
                }
                ch.db->detach();
            } catch (...) {
                std::lock_guard<std::mutex> g(lock);
                if (!failure) failure = std::current_exception();
                stop_ = true;
            }
            ++finished_;
        };
        std::thread second(worker);
        std::thread first(worker);
        std::string shown;
        for (bool running = true; running;) {
            running = !(finished_ == 2);
            std::string now;
            {
                std::lock_guard<std::mutex> g(lock);
                now = started;
            }
            if (!now.empty() && now != shown && progress_.table) {
                shown = now;
                progress_.table(now, total);
            }
            if (progress_.row) progress_.row(done_.load());
            if (running) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        first.join();
        second.join();
        if (failure) std::rethrow_exception(failure);
        result_.rows = done_.load();
    }

    void copyTable(Channel& ch, const Job& job) {
        const gdb::Table& t = *ch.reader.table(job.table);
        fb::TransactionOptions bulk;
        bulk.autoUndo = false;
        fb::Transaction tr(*ch.db, bulk);
        std::vector<std::size_t> kept;  // of a row not copied whole: the columns it keeps
        std::size_t decides = t.columns.size();
        std::string wholeWhen;
        if (const auto some = request_.someRowsWhole.find(t.name); some != request_.someRowsWhole.end()) {
            for (std::size_t i = 0; i < t.columns.size(); ++i)
                if (t.columns[i].name == some->second.column) decides = i;
            const auto& names = some->second.columns;
            for (std::size_t i : job.columns)
                if (std::find(names.begin(), names.end(), t.columns[i].name) != names.end()) kept.push_back(i);
            wholeWhen = some->second.value;
        }
        Inserter whole(*ch.db, tr, t, job.columns, done_);
        std::unique_ptr<Inserter> part;
        if (decides < t.columns.size() && !kept.empty()) part = std::make_unique<Inserter>(*ch.db, tr, t, kept, done_);
        // The rows keep their order: a run of one kind is written before a row of the other, so that the copy's
        // natural order, and the order the engine sums a card's movements in, is the old file's.
        Inserter* last = nullptr;
        std::vector<gdb::Cell> row;
        auto cursor = ch.reader.rows(t);
        while (!stop_ && cursor.next(row)) {
            Inserter* to = part && !readsAs(t.columns[decides], row[decides], wholeWhen) ? part.get() : &whole;
            if (last && last != to) last->flush();
            last = to;
            to->add(row);
        }
        if (!stop_) {
            whole.flush();
            if (part) part->flush();
        }
        if (stop_) return;  // the transaction rolls back; the copy is removed anyway
        tr.commit();

        // Indexes after the rows: built from sorted keys in one pass instead of one insert at a time.
        std::set<std::string> held;
        for (std::size_t i : job.columns)
            if (t.columns[i].physical != gdb::Physical::Blob) held.insert(t.columns[i].name);
        std::set<std::string> leading;
        for (const auto& ix : ch.reader.indexes()) {
            if (ix.table != t.name || ix.expression || !ix.active || ix.columns.empty()) continue;
            if (!std::all_of(ix.columns.begin(), ix.columns.end(), [&](const std::string& c) { return held.count(c); }))
                continue;
            index(ch, t.name, ix.columns, ix.descending);
            leading.insert(ix.columns.front());
        }
        for (const auto& [table, column] : request_.lookups) {
            if (table != t.name || leading.count(column) || !held.count(column)) continue;
            index(ch, t.name, {column}, false);
            leading.insert(column);
        }
    }

    void index(Channel& ch, const std::string& table, const std::vector<std::string>& columns, bool descending) {
        std::string list;
        for (const auto& c : columns) list += (list.empty() ? "" : ",") + quoted(c);
        // The old database's own index names are not kept: constraint indexes carry reserved names.
        const std::string name = "SLV$IX" + std::to_string(++indexes_);
        ch.ddl(std::string("CREATE ") + (descending ? "DESCENDING " : "") + "INDEX " + quoted(name) + " ON " +
               quoted(table) + " (" + list + ")");
    }

    const StagingRequest& request_;
    const StagingProgress& progress_;
    StagingResult& result_;
    fb::AttachOptions options_;
    gdb::Database* source_ = nullptr;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<int> finished_{0};
    std::atomic<bool> stop_{false};
    std::atomic<int> indexes_{0};
};

bool anyRow(fb::Attachment& db, fb::Transaction& tr, const std::string& sql, const std::vector<Value>& params) {
    fb::Statement stmt(db, tr, sql);
    auto cursor = stmt.openCursor(tr, params);
    std::vector<Value> row;
    const bool found = cursor->fetch(row);
    cursor->close();
    return found;
}

}  // namespace

int indexLookups(const std::string& copy, const std::vector<std::pair<std::string, std::string>>& lookups,
                 const std::vector<std::string>& params) {
    if (lookups.empty()) return 0;
    // The copy is scratch, removed after the run: its index pages need not reach the disk one by one.
    fb::AttachOptions options = copyOptions(params);
    options.forcedWritesOff = true;
    auto db = fb::Attachment::open(copy, options);
    int made = 0;
    for (const auto& [table, column] : lookups) {
        bool wanted = false;
        {
            fb::Transaction tr(*db);
            // A stored column of a table (not a view, not computed, not a blob) that no active index on plain
            // columns starts with.
            wanted = anyRow(*db, tr,
                            "SELECT 1 FROM RDB$RELATIONS R "
                            "JOIN RDB$RELATION_FIELDS RF ON RF.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                            "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                            "WHERE R.RDB$RELATION_NAME = ? AND RF.RDB$FIELD_NAME = ? AND R.RDB$VIEW_BLR IS NULL "
                            "AND F.RDB$COMPUTED_BLR IS NULL AND F.RDB$FIELD_TYPE <> 261",
                            {table, column}) &&
                     !anyRow(*db, tr,
                             "SELECT 1 FROM RDB$INDICES I "
                             "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                             "WHERE I.RDB$RELATION_NAME = ? AND S.RDB$FIELD_NAME = ? AND S.RDB$FIELD_POSITION = 0 "
                             "AND I.RDB$EXPRESSION_BLR IS NULL AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0",
                             {table, column});
            tr.commit();
        }
        if (!wanted) continue;
        try {
            fb::Transaction tr(*db);
            fb::executeImmediate(*db, tr,
                                 "CREATE INDEX " + quoted("SLV$LOOKUP" + std::to_string(made + 1)) + " ON " +
                                     quoted(table) + " (" + quoted(column) + ")");
            tr.commit();
            ++made;
        } catch (const fb::Error&) {
            // Only a faster way to the same rows: without it the statements read as they always did.
        }
    }
    db->detach();
    return made;
}

StagingResult stageOldDatabase(const StagingRequest& request, const StagingProgress& progress) {
    StagingResult result;
    try {
        Copy(request, progress, result).run();
    } catch (...) {
        ::unlink(request.target.c_str());
        throw;
    }
    return result;
}

}  // namespace db
