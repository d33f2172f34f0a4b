/*
 * Runs each dataset's select only when a row is first needed, streams rows from a cursor, builds
 * and posts new rows, copies rows between datasets and finds single rows by value. open only
 * describes the statement and marks it pending; settle, called by eof and value, or first and
 * next, then runs the select through runSelect and fetch. append fills edit_ with NULLs, set
 * writes into it with the text rules, and post runs beforePost, binds the insert columns through
 * insertIndex_, executes the insert and makes the row current. Database errors become Turkish
 * operator messages naming the connection, the table and, where known, the row.
 */
#include "db/Dataset.h"

#include <cctype>

#include "db/Codepage.h"
#include "db/Layouts.h"

namespace db {

namespace {

// The word after FROM (or inside GEN_ID) of a statement a routine composed, for naming it to the operator.
std::string wordAfter(const std::string& sql, const std::string& marker) {
    // Only the first occurrence of the marker counts, and an absent marker gives an empty word.
    // For "SELECT * FROM CARI WHERE X=1" and "FROM ", the blanks are skipped and letters, digits,
    // '_' and '$' are taken up to the next other character, giving "CARI".
    auto at = sql.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    while (at < sql.size() && sql[at] == ' ') ++at;
    std::size_t end = at;
    while (end < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_' || sql[end] == '$'))
        ++end;
    return sql.substr(at, end - at);
}

}  // namespace

std::string Dataset::shownTable() const {
    // Falls back from the declared table to the word after FROM, then to the dataset's own name,
    // so a message always names something.
    if (!table_.empty()) return table_;
    const std::string table = wordAfter(sqlText(), "FROM ");
    return table.empty() ? name_ : table;
}

std::string Dataset::readFailure() const {
    const std::string text = sqlText();
    // A statement reading GEN_ID is reported as an unreadable counter of the database; any other
    // is reported as an unreadable table.
    if (const std::string generator = wordAfter(text, "GEN_ID("); !generator.empty())
        return connection_.shownName() + " veritabanının " + generator + " sayacı okunamadı.";
    return connection_.shownName() + " veritabanının " + shownTable() + " tablosu okunamadı.";
}

std::string Dataset::rowText() const {
    // The row as the operator can find it again: its key, and the code it is known by where the table has one.
    std::string out;
    // Returns false for a column that is absent, beyond the row or NULL, so the loop below moves
    // on to the next code column.
    auto add = [&](const std::string& column) {
        const int i = indexOf(column);
        if (i < 0 || static_cast<std::size_t>(i) >= row_.size() || db::isNull(row_[static_cast<std::size_t>(i)]))
            return false;
        out += (out.empty() ? "" : ", ") + column + " = " +
               codepage::toUtf8(db::asString(row_[static_cast<std::size_t>(i)]));
        return true;
    };
    // The first insert column is taken as the row's key; read-only datasets have none.
    if (!insertColumns_.empty()) add(insertColumns_.front());
    // Only the first of these code columns that holds a value is added. For example, a row with
    // CARIKODU "A1" and key 7 gives "<key> = 7, CARIKODU = A1".
    for (const char* code : {"CARIKODU", "STOKKODU", "SIRKETKODU", "SIMGE", "GRUP_ADI"})
        if (add(code)) break;
    return out;
}

void Dataset::missingField(const std::string& field) const {
    const std::string shown = codepage::toUtf8(field);
    // The first text is for the operator, the second is the technical message.
    throw PlacedError(connection_.shownName() + " veritabanının " + shownTable() + " tablosunda " + shown +
                          " alanı bulunamadı.",
                      name_ + ": Field '" + shown + "' not found");
}

// readOnly_ is read from insertColumns_ after it is filled, which relies on insertColumns_ being
// declared before readOnly_.
Dataset::Dataset(std::string name, DatasetGroup group, Connection& connection, Transaction& transaction,
                 std::string table, std::vector<std::string> insertColumns)
    : name_(std::move(name)),
      group_(group),
      connection_(connection),
      transaction_(transaction),
      table_(std::move(table)),
      insertColumns_(std::move(insertColumns)),
      readOnly_(insertColumns_.empty()) {
    // Without a table, sql_ stays empty until a routine calls setSql.
    if (!table_.empty()) sql_ = {"SELECT * FROM " + table_};
    connection.add(this);
}

Dataset::~Dataset() = default;

void Dataset::setSql(std::vector<std::string> lines, std::vector<Value> params) {
    // Closing first drops the cursor and statement of the old text; describe then sees new text
    // and prepares it again.
    close();
    sql_ = std::move(lines);
    params_in_ = std::move(params);
}

std::vector<std::string> Dataset::boundSql() const {
    // Each '?' is replaced, in order across all lines, by the next parameter; extra marks stay as
    // they are. The scan resumes after the inserted text, so a '?' inside a quoted value is not
    // taken as a mark. Example: "WHERE BLCRKODU=?" with {125.0} becomes "WHERE BLCRKODU=125".
    std::vector<std::string> out = sql_;
    std::size_t next = 0;
    for (auto& line : out) {
        for (std::size_t at = line.find('?'); at != std::string::npos && next < params_in_.size();
             at = line.find('?', at)) {
            const Value& v = params_in_[next++];
            std::string text = std::holds_alternative<std::string>(v) ? "'" + std::get<std::string>(v) + "'"
                                                                      : db::asString(v);
            line.replace(at, 1, text);
            at += text.size();
        }
    }
    return out;
}

std::string Dataset::sqlText() const {
    std::string s;
    for (std::size_t i = 0; i < sql_.size(); ++i) {
        if (i) s += '\n';
        s += sql_[i];
    }
    return s;
}

void Dataset::describe() {
    const std::string text = sqlText();
    // Unchanged text whose columns are already known is not prepared again.
    if (text == describedSql_ && !columns_.empty()) return;
    std::shared_ptr<fb::Statement> stmt;
    try {
        stmt = connection_.prepare(text, transaction_);
    } catch (const fb::Error&) {
        placeError([&] { return readFailure(); });
    }
    columns_ = stmt->columns();
    index_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i) index_.emplace(columns_[i].name, static_cast<int>(i));
    // One counter serves every dataset, so each description gets a number no other has, and
    // copyByName can tell when either side was described anew.
    static std::uint64_t versions = 0;  // the data module lives on one thread
    columnsVersion_ = ++versions;
    insertIndex_.clear();
    // An insert column absent from the select gets -1, and post binds NULL for it.
    for (const auto& c : insertColumns_) insertIndex_.push_back(indexOf(c));
    describedSql_ = text;
}

void Dataset::open() {
    // Opening an open dataset keeps its cursor and row; a fresh open only marks the select as
    // pending.
    if (active_) return;
    describe();
    active_ = true;
    appending_ = false;
    cursor_.reset();
    eof_ = false;
    pending_ = true;
}

void Dataset::close() {
    cursor_.reset();
    statement_.reset();
    insert_.reset();
    active_ = false;
    pending_ = false;
    appending_ = false;
    eof_ = true;
    row_.clear();
    edit_.clear();
    // Dropping cached locates means a reopened source dataset reads its table afresh.
    locateCache_.clear();
}

void Dataset::first() {
    if (!active_) open();
    appending_ = false;
    // Runs the select again even when it has already run, which rewinds to the first row.
    runSelect();
}

void Dataset::runSelect() const {
    // Cleared before the statement runs, so settle cannot re-enter while this select is running.
    pending_ = false;
    cursor_.reset();
    try {
        statement_ = connection_.prepare(sqlText(), transaction_);
        connection_.countSelect();
        cursor_ = statement_->openCursor(transaction_.handle(), params_in_);
    } catch (const fb::Error&) {
        placeError([&] { return readFailure(); });
    }
    fetch();
}

void Dataset::fetch() const {
    bool fetched = false;
    try {
        fetched = cursor_ && cursor_->fetch(row_);
    } catch (const fb::Error&) {
        placeError([&] { return readFailure(); });
    }
    // An exhausted or missing cursor leaves an all-NULL row the width of the columns, so later
    // reads give NULL instead of the last row.
    if (!fetched) {
        cursor_.reset();
        eof_ = true;
        row_.assign(columns_.size(), kNull);
        return;
    }
    eof_ = false;
}

void Dataset::next() {
    // On a closed dataset, or at the end, this does nothing; eof() itself may first run a pending
    // select.
    if (!active_ || eof()) return;
    if (!cursor_) {
        // The current row came from a post or a locate; there is no cursor to continue.
        eof_ = true;
        row_.assign(columns_.size(), kNull);
        return;
    }
    fetch();
}

int Dataset::indexOf(const std::string& column) const {
    auto it = index_.find(column);
    return it == index_.end() ? -1 : it->second;
}

const fb::Column& Dataset::column(const std::string& name) const {
    int i = indexOf(name);
    if (i < 0) missingField(name);
    return columns_[static_cast<std::size_t>(i)];
}

const Value& Dataset::value(std::size_t index) const {
    // While appending, reads see the row being built and leave the pending select unrun.
    if (!appending_) settle();
    const auto& r = appending_ ? edit_ : row_;
    if (index >= r.size()) return kNull;
    return r[index];
}

const Value& Dataset::value(const std::string& column) const {
    int i = indexOf(column);
    if (i < 0) missingField(column);
    return value(static_cast<std::size_t>(i));
}

void Dataset::append() {
    if (!active_) open();
    // The dataset is opened even when it refuses the append.
    if (readOnly_)
        throw PlacedError(connection_.shownName() + " veritabanının " + shownTable() +
                              " tablosuna bu program kayıt yazmaz.",
                          name_ + ": Cannot modify a read-only dataset");
    edit_.assign(columns_.size(), kNull);
    appending_ = true;
}

void Dataset::set(const std::string& columnName, const Value& v) {
    if (!appending_)
        throw PlacedError(connection_.shownName() + " veritabanının " + shownTable() + " tablosunda " +
                              codepage::toUtf8(columnName) + " alanına yazılacak yeni kayıt yok.",
                          name_ + ": Dataset not in edit or insert mode");
    int i = indexOf(columnName);
    if (i < 0) missingField(columnName);
    set(static_cast<std::size_t>(i), v);
}

void Dataset::set(std::size_t i, const Value& v) {
    if (!appending_)
        throw PlacedError(connection_.shownName() + " veritabanının " + shownTable() + " tablosuna yazılacak yeni kayıt yok.",
                          name_ + ": Dataset not in edit or insert mode");
    if (i >= columns_.size())
        throw PlacedError(connection_.shownName() + " veritabanının " + shownTable() + " tablosunda " +
                              std::to_string(i + 1) + ". alan yok.",
                          name_ + ": Field index " + std::to_string(i) + " out of range");
    const fb::Column& c = columns_[i];
    Value stored = v;
    // Width 0 means no cut. For a width of 10, "ABCDEFGHIJKL" is stored as "ABCDEFGHIJ".
    if (c.kind == fb::Kind::Text && !db::isNull(v)) {
        // Numbers and dates written into text columns arrive as their text; the width rule then applies.
        std::string s = db::asString(v);
        if (c.width && s.size() > c.width) s.resize(c.width);
        stored = s.empty() ? kNull : Value(std::move(s));
    } else if (auto s = std::get_if<std::string>(&v); s && s->empty()) {
        stored = kNull;
    }
    edit_[i] = std::move(stored);
}

// For insert columns {A, B} on table T this gives "INSERT INTO T (A, B) VALUES (?, ?)".
std::string Dataset::insertSql() const {
    std::string cols, marks;
    for (std::size_t i = 0; i < insertColumns_.size(); ++i) {
        if (i) {
            cols += ", ";
            marks += ", ";
        }
        cols += insertColumns_[i];
        marks += '?';
    }
    return "INSERT INTO " + table_ + " (" + cols + ") VALUES (" + marks + ")";
}

void Dataset::post() {
    if (!appending_) return;
    // The handler runs before binding, so keys it stamps into edit_ are part of the insert.
    if (beforePost) beforePost(*this);
    params_.resize(insertColumns_.size());
    for (std::size_t k = 0; k < insertColumns_.size(); ++k) {
        int i = insertIndex_[k];
        params_[k] = i < 0 ? kNull : edit_[static_cast<std::size_t>(i)];
    }
    // A refused row stays the current row, so the error handler can name what was refused.
    row_ = edit_;
    cursor_.reset();
    pending_ = false;  // the posted row is the current one; the select's rows are no longer wanted
    eof_ = false;
    appending_ = false;
    try {
        // The insert is prepared on the first post after an opening and kept until close.
        if (!insert_) insert_ = connection_.prepare(insertSql(), transaction_);
        insert_->execute(transaction_.handle(), params_);
    } catch (const fb::Error&) {
        placeError([&] {
            const std::string row = rowText();
            return connection_.shownName() + " veritabanının " + table_ + " tablosuna kayıt yazılamadı" +
                   (row.empty() ? std::string() : " (" + row + ")") + ".";
        });
    }
    ++posted_;
}

void Dataset::cancel() {
    // The row being built is dropped; the current row stays as it was.
    appending_ = false;
    edit_.clear();
}

void Dataset::copyByName(const Dataset& source, std::initializer_list<const char*> excluded) {
    // Which source column goes into which of ours is worked out once for the pair of selects, not per row.
    CopyPlan& plan = copyPlan_;
    // The plan is reused only for the same source object, with both column versions unchanged and
    // the same excluded names in the same order.
    bool same = plan.source == &source && plan.sourceColumns == source.columnsVersion_ &&
                plan.ownColumns == columnsVersion_ && plan.excluded.size() == excluded.size();
    if (same) {
        std::size_t k = 0;
        for (const char* e : excluded) same = same && plan.excluded[k++] == e;
    }
    if (!same) {
        plan = CopyPlan{&source, source.columnsVersion_, columnsVersion_, {}, {}};
        for (const char* e : excluded) plan.excluded.emplace_back(e);
        const auto& cols = source.columns();
        for (std::size_t i = 0; i < cols.size(); ++i) {
            bool skip = false;
            for (const char* e : excluded)
                if (cols[i].name == e) skip = true;
            const int to = indexOf(cols[i].name);
            // Excluded columns and columns this table lacks get no pair.
            if (!skip && to >= 0) plan.pairs.emplace_back(i, static_cast<std::size_t>(to));
        }
    }
    // Writing through set keeps the width and empty-text rules, and it requires an append in
    // progress.
    for (const auto& [from, to] : plan.pairs) set(to, source.value(from));
}

bool Dataset::locate(const std::string& columnName, const Value& v) {
    if (!active_) open();
    appending_ = false;
    const std::string wanted = db::asString(v);
    // The unit separator keeps the column name and the value apart in the key. Only read-only
    // datasets use the cache, since target tables gain rows as they are posted.
    const std::string key = columnName + '\x1f' + wanted;
    if (readOnly_) {
        auto it = locateCache_.find(key);
        if (it != locateCache_.end()) {
            if (!it->second) return false;
            row_ = *it->second;
            cursor_.reset();
            pending_ = false;
            eof_ = false;
            return true;
        }
    }
    // The database narrows the candidates; the exact comparison is ours, because a column's collation may
    // ignore case or trailing blanks where the old program compared bytes.
    const fb::Column& c = column(columnName);
    std::string sql = "SELECT * FROM " + table_ + " WHERE " + columnName + " = ?";
    // The parameter is always bound as text, so a non-text column is compared with it cast to
    // VARCHAR(255).
    if (c.kind != fb::Kind::Text) sql = "SELECT * FROM " + table_ + " WHERE " + columnName + " = CAST(? AS VARCHAR(255))";
    std::vector<Value> r;
    bool found = false;
    try {
        auto stmt = connection_.prepare(sql, transaction_);
        connection_.countSelect();
        auto cursor = stmt->openCursor(transaction_.handle(), {Value(wanted)});
        const int idx = indexOf(columnName);
        // Candidates are read until one matches the wanted text exactly and is not NULL; the NULL
        // test keeps a NULL that renders as the wanted text from matching.
        while (cursor->fetch(r)) {
            if (db::asString(r[static_cast<std::size_t>(idx)]) == wanted &&
                !db::isNull(r[static_cast<std::size_t>(idx)])) {
                found = true;
                break;
            }
        }
        cursor->close();
    } catch (const fb::Error&) {
        placeError([&] {
            return connection_.shownName() + " veritabanının " + table_ + " tablosunda " +
                   codepage::toUtf8(columnName) + " = " + codepage::toUtf8(wanted) + " kaydı aranamadı.";
        });
    }
    // A miss is cached as well, so a repeated search for an absent value does not query again.
    if (readOnly_) locateCache_[key] = found ? std::optional<std::vector<Value>>(r) : std::nullopt;
    if (!found) return false;
    row_ = std::move(r);
    // The found row has no cursor behind it, so the next call to next() reaches the end.
    cursor_.reset();
    pending_ = false;
    eof_ = false;
    return true;
}

}  // namespace db
