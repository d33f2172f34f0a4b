/*
 * Test helpers that set the file reader and the Firebird engine side by side, each turning a table
 * into one text line per row in the dump's format so tests can compare lines directly. readerRows
 * takes rows from db::gdb::Database. engineRows selects the same columns through a client
 * attachment. Both append a hash of each non-null binary blob after the line, because the line
 * itself shows only the blob's size. Generators and table lists are read both ways as well, and
 * the remaining functions build test databases: connection setup, statement execution, stream
 * blobs, hard-to-compress text and splitting isql scripts.
 */
#include "GdbTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <firebird/Interface.h>

#include "db/Value.h"
#include "db/gdb/Dump.h"

namespace gdbtest {

namespace {

using db::gdb::Column;
using db::gdb::Physical;

// Folds each byte into a 64-bit state by xor and then a multiply by a fixed odd constant, and
// prints the state as '#' plus 16 hex digits. Two blobs of equal size but different bytes
// therefore give different lines unless their hashes collide.
std::string fingerprint(const std::string& bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
    char buf[24];
    std::snprintf(buf, sizeof buf, "#%016llx", static_cast<unsigned long long>(h));
    return buf;
}

// Blobs of any sub-type other than 1 (text) are binary: the row line shows only their size, so
// both sides append a fingerprint.
bool binaryBlob(const Column& c) { return c.physical == Physical::Blob && c.subType != 1; }
// Integer storage with a nonzero scale holds exact numerics; engineRows casts these to text so the
// engine's own digits are what gets compared.
bool scaledInteger(const Column& c) {
    return (c.physical == Physical::SmallInt || c.physical == Physical::Integer || c.physical == Physical::BigInt) &&
           c.physicalScale != 0;
}
// Columns the reader gives no value for; engineRows selects NULL in their place so field positions
// still line up with the reader's.
bool delivered(const Column& c) { return !c.computed && !c.array && c.physical != Physical::Unsupported; }

// Double quotes keep a stored name exactly as written, case included, when it is put into SQL.
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// One value as the engine hands it over, in the dump's words.
std::string engineText(const Column& c, const db::Value& v) {
    if (db::isNull(v)) return "NULL";
    switch (c.physical) {
        case Physical::Char:
        // The attachment uses lc_ctype NONE and so receives stored bytes unconverted; they are
        // converted from the column's declared charset and escaped just as the dump does.
        case Physical::Varchar: return db::escapeDumpText(db::gdb::dump::textToUtf8(std::get<std::string>(v), c.charset));
        case Physical::Blob:
            if (c.subType == 1) return db::escapeDumpText(db::gdb::dump::textToUtf8(std::get<std::string>(v), c.charset));
            return "<" + std::to_string(std::get<std::string>(v).size()) + " bytes>";
        case Physical::SmallInt:
        case Physical::Integer:
        case Physical::BigInt:
            // Scaled numbers come as the engine's own exact text of them.
            if (auto s = std::get_if<std::string>(&v)) return *s;
            return std::to_string(std::get<std::int64_t>(v));
        // FLOAT arrives widened to double; narrowing it back hands floatText the same float value
        // the reader formats.
        case Physical::Float: return db::gdb::dump::floatText(static_cast<float>(std::get<double>(v)));
        case Physical::Double: return db::formatNumber(std::get<double>(v));
        case Physical::Date: return db::formatDate(std::get<db::Date>(v));
        case Physical::Time: return db::gdb::dump::clockText(std::get<db::Time>(v));
        case Physical::Timestamp: {
            const auto& ts = std::get<db::Timestamp>(v);
            return db::formatDate(ts.date) + " " + db::gdb::dump::clockText(ts.time);
        }
        case Physical::Boolean: return std::get<std::int64_t>(v) ? "T" : "F";
        // Matches delivered(), which selects NULL for unsupported columns.
        case Physical::Unsupported: return "NULL";
    }
    return "?";
}

// Every attachment logs in as SYSDBA, with the client charset given by the caller.
std::vector<std::string> params(const std::string& lcCtype) {
    return {"lc_ctype=" + lcCtype, "user_name=SYSDBA", "password=masterkey"};
}

}  // namespace

// Rows come in storage order. After each line, the fingerprints of non-null binary blobs follow in
// column order with no separator, which is the same layout engineRows builds.
std::vector<std::string> readerRows(db::gdb::Database& db, const db::gdb::Table& table) {
    std::vector<std::string> out;
    std::vector<db::gdb::Cell> row;
    auto cursor = db.rows(table);
    while (cursor.next(row)) {
        std::string line = db::gdb::dump::rowLine(table, row);
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            if (binaryBlob(table.columns[i]) && !row[i].null) line += fingerprint(row[i].bytes);
        out.push_back(std::move(line));
    }
    return out;
}

// Selects every column in the reader's column order, so field i means the same column in both
// lines. Row order is whatever the engine returns, not storage order.
std::vector<std::string> engineRows(const std::string& path, const db::gdb::Table& table) {
    std::string select;
    for (const auto& c : table.columns) {
        if (!select.empty()) select += ", ";
        if (!delivered(c)) select += "NULL";
        else if (scaledInteger(c)) select += "CAST(" + quoted(c.name) + " AS VARCHAR(40))";
        else select += quoted(c.name);
    }
    std::vector<std::string> out;
    auto att = attach(path, "NONE");
    {
        db::fb::Transaction tr(*att);
        db::fb::Statement stmt(*att, tr, "SELECT " + select + " FROM " + quoted(table.name));
        auto cursor = stmt.openCursor(tr);
        std::vector<db::Value> row;
        while (cursor->fetch(row)) {
            std::string line, prints;
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                if (i) line += '|';
                line += engineText(table.columns[i], row[i]);
                // Fingerprints are gathered apart and appended after the complete line, mirroring
                // readerRows.
                if (binaryBlob(table.columns[i]) && !db::isNull(row[i])) prints += fingerprint(std::get<std::string>(row[i]));
            }
            out.push_back(line + prints);
        }
        cursor->close();
        tr.commit();
    }
    att->detach();
    return out;
}

std::vector<std::string> readerGenerators(db::gdb::Database& db) {
    std::vector<std::string> out;
    for (const auto& g : db.generators()) out.push_back(g.name + "=" + std::to_string(g.value));
    return out;
}

// Lists user generators by name, sorted, and then reads each one with GEN_ID(name, 0), which
// returns the current value without advancing it.
std::vector<std::string> engineGenerators(const std::string& path) {
    std::vector<std::string> names, out;
    auto att = attach(path, "NONE");
    {
        db::fb::Transaction tr(*att);
        {
            db::fb::Statement stmt(*att, tr,
                                   "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1");
            auto cursor = stmt.openCursor(tr);
            std::vector<db::Value> row;
            while (cursor->fetch(row)) names.push_back(std::get<std::string>(row[0]));
            cursor->close();
        }
        for (const auto& n : names) {
            db::fb::Statement stmt(*att, tr, "SELECT GEN_ID(" + quoted(n) + ", 0) FROM RDB$DATABASE");
            std::vector<db::Value> row;
            stmt.execute(tr, {}, &row);
            out.push_back(n + "=" + std::to_string(std::get<std::int64_t>(row[0])));
        }
        tr.commit();
    }
    att->detach();
    return out;
}

// Only user tables are listed: system relations, views (those with view BLR) and external-file
// tables are excluded.
std::vector<std::string> engineTables(const std::string& path) {
    std::vector<std::string> out;
    auto att = attach(path, "NONE");
    {
        db::fb::Transaction tr(*att);
        db::fb::Statement stmt(*att, tr,
                               "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                               "AND RDB$VIEW_BLR IS NULL AND RDB$EXTERNAL_FILE IS NULL ORDER BY 1");
        auto cursor = stmt.openCursor(tr);
        std::vector<db::Value> row;
        while (cursor->fetch(row)) out.push_back(std::get<std::string>(row[0]));
        cursor->close();
        tr.commit();
    }
    att->detach();
    return out;
}

std::unique_ptr<db::fb::Attachment> create(const std::string& path, const NewDatabase& how) {
    db::fb::AttachOptions o;
    o.params = params("UTF8");
    // Old record versions and those of transactions rolled back stay where they are for the reader.
    o.params.push_back("no_garbage_collect");
    // Together with no_garbage_collect, this keeps the engine from sweeping away versions the
    // tests expect to find.
    o.params.push_back("config=GCPolicy=cooperative");
    o.pageSize = how.pageSize;
    o.dialect = how.dialect;
    o.defaultCharset = how.charset;
    // Test databases are rebuilt, never recovered: no waiting for the disk at every commit.
    o.forcedWrites = false;
    return db::fb::Attachment::create(path, o);
}

// Opens an existing file; passing "NONE" gets text bytes without transliteration.
std::unique_ptr<db::fb::Attachment> attach(const std::string& path, const std::string& lcCtype) {
    db::fb::AttachOptions o;
    o.params = params(lcCtype);
    return db::fb::Attachment::open(path, o);
}

// Runs every statement in the caller's transaction. On failure it rethrows with the failing
// statement appended, so the message shows which one broke.
void exec(db::fb::Attachment& att, db::fb::Transaction& tr, const std::vector<std::string>& sql, unsigned dialect) {
    for (const auto& s : sql) {
        try {
            db::fb::executeImmediate(att, tr, s, dialect);
        } catch (const db::fb::Error& e) {
            throw db::fb::Error(std::string(e.what()) + "\nin: " + s);
        }
    }
}

// Each statement is committed in its own transaction before the next starts, so a table created by
// one statement already exists for the inserts that follow.
void exec(db::fb::Attachment& att, const std::vector<std::string>& sql, unsigned dialect) {
    for (const auto& s : sql) {
        db::fb::Transaction tr(att);
        exec(att, tr, {s}, dialect);
        tr.commit();
    }
}

// Inserts one row from an integer id and a stream-type blob. The sql must take two parameters:
// first the id, then the blob.
void insertStreamBlob(db::fb::Attachment& att, db::fb::Transaction& tr, const std::string& sql, int id,
                      const std::string& bytes) {
    using namespace Firebird;
    IMaster* master = fb_get_master_interface();
    IStatus* raw = master->getStatus();
    ThrowStatusWrapper st(raw);
    try {
        const unsigned char bpb[] = {isc_bpb_version1, isc_bpb_type, 1, isc_bpb_type_stream};
        ISC_QUAD blobId{};
        IBlob* blob = att.raw()->createBlob(&st, tr.raw(), &blobId, sizeof bpb, bpb);
        // Writes at most 30000 bytes per segment; for example, 70000 bytes go as 30000, 30000 and
        // 10000, and an empty string writes no segment.
        for (std::size_t at = 0; at < bytes.size(); at += 30000)
            blob->putSegment(&st, static_cast<unsigned>(std::min<std::size_t>(30000, bytes.size() - at)), bytes.data() + at);
        blob->close(&st);
        // The message: ID INTEGER, then the blob's id, each with its null flag.
        IMetadataBuilder* b = master->getMetadataBuilder(&st, 2);
        b->setType(&st, 0, SQL_LONG);
        b->setLength(&st, 0, sizeof(ISC_LONG));
        b->setType(&st, 1, SQL_BLOB);
        b->setLength(&st, 1, sizeof(ISC_QUAD));
        IMessageMetadata* meta = b->getMetadata(&st);
        b->release();
        // The buffer starts zeroed, so both null flags read as not null.
        std::vector<unsigned char> msg(meta->getMessageLength(&st), 0);
        const ISC_LONG idValue = id;
        std::memcpy(msg.data() + meta->getOffset(&st, 0), &idValue, sizeof idValue);
        std::memcpy(msg.data() + meta->getOffset(&st, 1), &blobId, sizeof blobId);
        try {
            // The 3 is the SQL dialect the statement is prepared in.
            att.raw()->execute(&st, tr.raw(), 0, sql.c_str(), 3, meta, msg.data(), nullptr, nullptr);
        } catch (...) {
            meta->release();
            throw;
        }
        meta->release();
    } catch (const FbException& e) {
        char text[1024];
        master->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        raw->dispose();
        throw db::fb::Error(text);
    }
    raw->dispose();
}

// Deterministic text drawn from letters and digits by xorshift steps seeded from seed, with no two
// equal neighbouring characters; the same length and seed always give the same string.
std::string incompressible(std::size_t length, unsigned seed) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    out.reserve(length);
    std::uint64_t s = 0x9E3779B97F4A7C15ULL ^ seed;
    while (out.size() < length) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        const char c = letters[s % 62];
        // A character equal to the previous one is dropped and another is drawn.
        if (!out.empty() && out.back() == c) continue;
        out += c;
    }
    return out;
}

// Splits an isql script at the current terminator, outside quotes and comments, into statements
// that exec can run.
std::vector<std::string> isqlStatements(const std::string& script) {
    std::vector<std::string> out;
    std::string term = ";", cur;
    auto flush = [&] {
        std::size_t b = cur.find_first_not_of(" \r\n\t");
        if (b == std::string::npos) {
            cur.clear();
            return;
        }
        std::string s = cur.substr(b);
        cur.clear();
        std::string upper;
        for (char c : s) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // For example, "SET TERM ^ ;" makes '^' the terminator from then on; the command itself is
        // not returned.
        if (upper.rfind("SET TERM", 0) == 0) {
            std::istringstream in(s.substr(8));
            in >> term;
            return;
        }
        // These are isql client commands, or are covered by create and by exec's per-statement
        // commits, so they are dropped.
        if (upper.rfind("SET SQL DIALECT", 0) == 0 || upper.rfind("SET NAMES", 0) == 0 ||
            upper.rfind("SET AUTODDL", 0) == 0 || upper.rfind("SET ECHO", 0) == 0 || upper.rfind("COMMIT", 0) == 0 ||
            upper.rfind("CREATE DATABASE", 0) == 0)
            return;
        out.push_back(s);
    };
    bool quote = false;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        // A block comment becomes one space so the tokens on either side stay apart; an unclosed
        // one runs to the end of the script.
        if (!quote && c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            const auto end = script.find("*/", i + 2);
            i = end == std::string::npos ? script.size() : end + 1;
            cur += ' ';
            continue;
        }
        // A line comment is skipped up to its newline, and that newline is kept so the following
        // text stays on its own line.
        if (!quote && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            cur += '\n';
            continue;
        }
        // A doubled quote inside a literal toggles twice, which leaves the quote state correct.
        if (c == '\'') quote = !quote;
        // SET TERM itself ends with the terminator in force before it.
        if (!quote && script.compare(i, term.size(), term) == 0) {
            i += term.size() - 1;
            flush();
            continue;
        }
        cur += c;
    }
    // Picks up a last statement that has no terminator after it.
    flush();
    return out;
}

}  // namespace gdbtest
