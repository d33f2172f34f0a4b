#include "db/Staging.h"

#include <ibase.h>
#include <unistd.h>

#include <algorithm>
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

class Copy {
public:
    static constexpr std::size_t kGroupRows = 1;

    Copy(const StagingRequest& request, const StagingProgress& progress, StagingResult& result)
        : request_(request), progress_(progress), result_(result), source_(request.source) {}

    void run() {
        fb::AttachOptions options;
        // The copy is private scratch: written by the engine in this process, no transliteration on the way.
        options.params = {"lc_ctype=NONE", "user_name=SYSDBA", "config=Providers=Engine12"};
        for (const auto& p : request_.params)
            if (p.rfind("lc_ctype=", 0) != 0 && p.rfind("config=", 0) != 0) options.params.push_back(p);
        options.pageSize = 16384;
        options.forcedWrites = false;
        db_ = fb::Attachment::create(request_.target, options);

        std::vector<const gdb::Table*> tables;
        if (request_.tables.empty()) {
            for (const auto& t : source_.tables()) tables.push_back(&t);
        } else {
            for (const auto& name : request_.tables)
                if (const gdb::Table* t = source_.table(name)) tables.push_back(t);
        }
        for (const gdb::Table* t : tables) table(*t);
        lookups();
        generators();
        for (const auto& n : source_.notes()) result_.notes.push_back(n);
        db_->detach();
    }

private:
    void ddl(const std::string& sql) {
        fb::Transaction tr(*db_);
        fb::executeImmediate(*db_, tr, sql);
        tr.commit();
    }

    void table(const gdb::Table& t) {
        std::vector<std::size_t> columns;
        std::string create;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const gdb::Column& c = t.columns[i];
            if (!stored(c)) {
                if (c.array)
                    result_.notes.push_back(source_.path() + ": " + t.name + " tablosunun " + c.name +
                                            " sütunu bir dizi (array); okunmadı, boş kaldı.");
                continue;
            }
            create += (create.empty() ? "" : ", ") + quoted(c.name) + " " + gdb::dump::sqlType(c);
            columns.push_back(i);
        }
        if (columns.empty()) return;
        ddl("CREATE TABLE " + quoted(t.name) + " (" + create + ")");
        for (const auto& c : t.columns) {
            if (!c.computed || c.computedSource.empty()) continue;
            try {
                ddl("ALTER TABLE " + quoted(t.name) + " ADD " + quoted(c.name) + " COMPUTED BY " + c.computedSource);
            } catch (const fb::Error&) {
                result_.notes.push_back(source_.path() + ": " + t.name + " tablosunun hesaplanan " + c.name +
                                        " sütunu yeniden kurulamadı; boş okunacak.");
            }
        }
        tables_.insert(t.name);

        const std::uint64_t total = source_.count(t);
        if (progress_.table) progress_.table(t.name, total);
        std::string names;
        std::vector<fb::SlotType> slots;
        std::size_t rowBytes = 0;
        for (std::size_t i : columns) {
            names += (names.empty() ? "" : ",") + quoted(t.columns[i].name);
            slots.push_back(slotOf(t.columns[i]));
            rowBytes += slots.back().length + 4;
        }
        fb::TransactionOptions bulk;
        bulk.autoUndo = false;
        fb::Transaction tr(*db_, bulk);
        // Rows go in groups through one EXECUTE BLOCK: one call into the engine per group, not per row. The
        // group stays within the engine's limits on message size and parameter count.
        std::size_t group = kGroupRows;
        while (group > 1 && (group * rowBytes > 48000 || group * columns.size() > 1500)) group /= 2;
        auto writerFor = [&](std::size_t rows) {
            std::string params, body;
            std::vector<fb::SlotType> all;
            for (std::size_t r = 0; r < rows; ++r) {
                std::string values;
                for (std::size_t k = 0; k < columns.size(); ++k) {
                    const std::string p = "P" + std::to_string(r) + "_" + std::to_string(k);
                    params += (params.empty() ? "" : ", ") + p + " " + gdb::dump::sqlType(t.columns[columns[k]]) + " = ?";
                    values += (values.empty() ? ":" : ", :") + p;
                    all.push_back(slots[k]);
                }
                body += "INSERT INTO " + quoted(t.name) + " (" + names + ") VALUES (" + values + "); ";
            }
            return std::make_unique<fb::RowWriter>(*db_, tr, "EXECUTE BLOCK (" + params + ") AS BEGIN " + body + "END", all);
        };
        auto writer = writerFor(group);
        std::unique_ptr<fb::RowWriter> single;
        std::vector<std::vector<gdb::Cell>> pending(group);
        std::size_t filled = 0;
        std::uint64_t done = 0;
        auto cursor = source_.rows(t);
        while (cursor.next(pending[filled])) {
            ++filled;
            ++done;
            if (progress_.row) progress_.row(done);
            if (filled < group) continue;
            for (std::size_t r = 0; r < group; ++r)
                for (std::size_t k = 0; k < columns.size(); ++k)
                    put(*writer, r * columns.size() + k, t.columns[columns[k]], pending[r][columns[k]]);
            writer->execute();
            filled = 0;
        }
        for (std::size_t r = 0; r < filled; ++r) {
            if (!single) single = writerFor(1);
            for (std::size_t k = 0; k < columns.size(); ++k) put(*single, k, t.columns[columns[k]], pending[r][columns[k]]);
            single->execute();
        }
        tr.commit();
        result_.rows += done;

        for (const auto& ix : source_.indexes()) {
            if (ix.table != t.name || ix.expression || !ix.active || ix.columns.empty()) continue;
            bool all = true;
            for (const auto& col : ix.columns) {
                const gdb::Column* c = t.column(col);
                all = all && c && stored(*c);
            }
            if (!all) continue;
            index(t.name, ix.columns, ix.descending);
        }
    }

    void index(const std::string& table, const std::vector<std::string>& columns, bool descending) {
        std::string list;
        for (const auto& c : columns) list += (list.empty() ? "" : ",") + quoted(c);
        // Names of the old database's own indexes are not kept: constraint indexes carry reserved names.
        const std::string name = "SLV$IX" + std::to_string(++indexes_);
        ddl(std::string("CREATE ") + (descending ? "DESCENDING " : "") + "INDEX " + quoted(name) + " ON " +
            quoted(table) + " (" + list + ")");
        leading_.insert({table, columns.front()});
    }

    void lookups() {
        for (const auto& [table, column] : request_.lookups) {
            if (!tables_.count(table) || leading_.count({table, column})) continue;
            const gdb::Table* t = source_.table(table);
            const gdb::Column* c = t ? t->column(column) : nullptr;
            if (!c || !stored(*c) || c->physical == gdb::Physical::Blob) continue;
            index(table, {column}, false);
        }
    }

    void generators() {
        for (const auto& g : source_.generators()) {
            ddl("CREATE SEQUENCE " + quoted(g.name));
            ddl("SET GENERATOR " + quoted(g.name) + " TO " + std::to_string(g.value));
        }
    }

    const StagingRequest& request_;
    const StagingProgress& progress_;
    StagingResult& result_;
    gdb::Database source_;
    std::unique_ptr<fb::Attachment> db_;
    std::set<std::string> tables_;
    std::set<std::pair<std::string, std::string>> leading_;  // (table, first column) of every index made
    int indexes_ = 0;
};

}  // namespace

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
