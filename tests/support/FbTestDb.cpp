/*
 * Builds Firebird test databases from the SQL scripts in testdata, each built once into a cache
 * shared under a file lock and then copied to the requested path, and lays out the DATA folders of
 * both installations from them. The execute and query helpers each attach, work inside one
 * transaction, commit and detach, so no connection outlives a call. Scripts are split into
 * statements here, and text is converted between UTF-8 and Windows-1254.
 */
#include "FbTestDb.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "db/Codepage.h"
#include "db/fb/Firebird.h"

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "selvanto-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the template.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left behind.
    fs::remove_all(path_, ec);
}

std::string testdataFile(const std::string& name) { return std::string(SELVANTO_TESTDATA_DIR) + "/" + name; }
std::string sharedFile(const std::string& name) { return std::string(SELVANTO_SHARED_DIR) + "/" + name; }

std::vector<std::string> testParams() { return {"lc_ctype=WIN1254", "user_name=SYSDBA", "password=masterkey"}; }

std::vector<std::string> splitSql(const std::string& script) {
    std::vector<std::string> out;
    std::string cur;
    bool quote = false;
    for (std::size_t i = 0; i < script.size(); ++i) {
        char c = script[i];
        // A -- comment outside quotes is skipped up to its newline, and the loop's ++i then steps
        // over that newline, so the comment becomes one newline: "a -- x\nb" gives "a \nb".
        if (!quote && c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i < script.size() && script[i] != '\n') ++i;
            cur += '\n';
            continue;
        }
        // A doubled quote inside a literal toggles twice, so 'O''Neil' leaves quote false again at
        // its end.
        if (c == '\'') quote = !quote;
        if (!quote && c == ';') {
            // Pieces holding only whitespace are dropped, so ";;" or a trailing ";" adds no empty
            // statement.
            if (cur.find_first_not_of(" \r\n\t") != std::string::npos) out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (cur.find_first_not_of(" \r\n\t") != std::string::npos) out.push_back(cur);
    return out;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // When the file cannot be opened, rdbuf() is null, the insert fails and the result is empty,
    // whereas readFile throws.
    ss << in.rdbuf();
    return ss.str();
}

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// CREATE [ASC[ENDING] | DESC[ENDING]] INDEX: a secondary index (unique ones are kept with the keys).
bool secondaryIndex(const std::string& stmt) {
    std::istringstream words(stmt);
    std::string w;
    auto next = [&] {
        if (!(words >> w)) return false;
        for (auto& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return true;
    };
    // Words are compared in upper case, so "create unique index" stops at UNIQUE and returns
    // false: unique indexes are never skipped.
    if (!next() || w != "CREATE" || !next()) return false;
    if (w == "ASC" || w == "ASCENDING" || w == "DESC" || w == "DESCENDING") {
        if (!next()) return false;
    }
    return w == "INDEX";
}

void runScript(db::fb::Attachment& att, const std::string& script, Indexes indexes) {
    for (const auto& stmt : splitSql(script)) {
        if (indexes == Indexes::KeysOnly && secondaryIndex(stmt)) continue;
        // Each statement commits in its own transaction before the next runs, so later statements
        // see tables made by earlier DDL.
        db::fb::Transaction tr(att);
        // Scripts are UTF-8 files; the connection speaks Windows-1254.
        db::fb::executeImmediate(att, tr, db::codepage::fromUtf8(stmt));
        tr.commit();
    }
}

}  // namespace

void createDatabase(const std::string& path, const std::string& script, Indexes indexes) {
    fs::path cacheDir = fs::path(SELVANTO_BINARY_DIR) / "testdb-cache";
    fs::create_directories(cacheDir);
    // The cache name carries the index mode, so the Declared and KeysOnly builds of one script are
    // kept side by side.
    fs::path cached = cacheDir / (script + (indexes == Indexes::KeysOnly ? ".keys-only" : "") + ".fdb");
    fs::path source = testdataFile(script);
    // Rebuild when the script is newer than the cached copy; a lock keeps parallel test programs apart.
    int lock = ::open((cacheDir / (script + ".lock")).c_str(), O_CREAT | O_RDWR, 0644);
    ::flock(lock, LOCK_EX);
    std::error_code ec;
    // A missing cached copy, or one older than its script, is rebuilt; this happens under the
    // lock, so one process builds while the others wait at flock.
    if (!fs::exists(cached) || fs::last_write_time(cached, ec) < fs::last_write_time(source, ec)) {
        // The database is built under a separate name and renamed when done, so the cached name
        // only ever holds a finished database; a leftover from an interrupted build is removed
        // first.
        fs::path building = cacheDir / (script + ".building.fdb");
        fs::remove(building, ec);
        {
            db::fb::AttachOptions opts;
            opts.params = testParams();
            auto att = db::fb::Attachment::create(building.string(), opts);
            runScript(*att, readFile(source.string()), indexes);
            att->detach();
        }
        fs::rename(building, cached);
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    fs::create_directories(fs::path(path).parent_path());
    // Each caller gets its own copy, replacing any file already at path.
    fs::copy_file(cached, path, fs::copy_options::overwrite_existing);
}

void execSql(const std::string& path, const std::string& sql) {
    db::fb::AttachOptions opts;
    opts.params = testParams();
    auto att = db::fb::Attachment::open(path, opts);
    {
        db::fb::Transaction tr(*att);
        // All statements share one transaction and are sent without the Windows-1254 conversion
        // that runScript applies.
        for (const auto& stmt : splitSql(sql)) db::fb::executeImmediate(*att, tr, stmt);
        tr.commit();
    }
    att->detach();
}

void execStatement(const std::string& path, const std::string& sql) {
    db::fb::AttachOptions opts;
    opts.params = testParams();
    auto att = db::fb::Attachment::open(path, opts);
    {
        db::fb::Transaction tr(*att);
        // The text is not split, so semicolons inside an EXECUTE BLOCK stay in the statement.
        db::fb::executeImmediate(*att, tr, sql);
        tr.commit();
    }
    att->detach();
}

std::vector<std::vector<db::Value>> query(const std::string& path, const std::string& sql) {
    db::fb::AttachOptions opts;
    opts.params = testParams();
    auto att = db::fb::Attachment::open(path, opts);
    std::vector<std::vector<db::Value>> rows;
    {
        db::fb::Transaction tr(*att);
        db::fb::Statement stmt(*att, tr, sql);
        auto cursor = stmt.openCursor(tr);
        // fetch refills this one vector; push_back stores a copy of each row.
        std::vector<db::Value> row;
        while (cursor->fetch(row)) rows.push_back(row);
        cursor->close();
        tr.commit();
    }
    att->detach();
    return rows;
}

db::Value scalar(const std::string& path, const std::string& sql) {
    auto rows = query(path, sql);
    // No row, or a row without columns, yields kNull.
    if (rows.empty() || rows[0].empty()) return db::kNull;
    return rows[0][0];
}

std::int64_t count(const std::string& path, const std::string& table, const std::string& where) {
    return db::asInt64(scalar(path, "SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)));
}

void makeMirkadoData(const std::string& dataDir, const std::vector<std::string>& companyCodes) {
    fs::create_directories(dataDir);
    createDatabase(dataDir + "/Sirket.GDB", "source_registry.sql");
    for (const auto& code : companyCodes) createDatabase(dataDir + "/" + code + "/MIRKADO.GDB", "source_company.sql");
}

void makeSelvantoData(const std::string& dataDir, Indexes indexes) {
    fs::create_directories(dataDir + "/DBBackup");
    // Only the target databases take the index mode; makeMirkadoData builds the source ones with
    // the default, Declared.
    createDatabase(dataDir + "/Sirket.FDB", "target_registry.sql", indexes);
    createDatabase(dataDir + "/DBBackup/Mirkado.Fdb", "target_company.sql", indexes);
    createDatabase(dataDir + "/DBBackup/Resim.Fdb", "target_picture.sql", indexes);
}

std::string w(const std::string& utf8) { return db::codepage::fromUtf8(utf8); }

std::string lit(const std::string& cp1254) {
    std::string out = "'";
    for (char c : cp1254) {
        // Quotes are doubled byte by byte: O'Neil becomes 'O''Neil'.
        if (c == '\'') out += "''";
        else out += c;
    }
    return out + "'";
}

}  // namespace testsupport
