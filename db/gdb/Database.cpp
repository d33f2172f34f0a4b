/*
 * Reads a database file straight from its pages, without a server: Impl builds layouts for the
 * system tables from the SysField lists, then reads page lists from RDB$PAGES, record formats from
 * RDB$FORMATS, and tables, columns and indexes from the catalog, in that order, since each step
 * needs what the one before it filled. Every relation is walked by scan (pointer pages, data
 * pages, lines), and each line passes through visible, which follows back versions until it finds
 * one written by a committed transaction. SysRow reads system rows by field name. Cursor walks one
 * user table, converting values of older formats to the current one with convert. toValue turns
 * the resulting Cell into a Value.
 */
#include "db/gdb/Database.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "db/gdb/Storage.h"

namespace db::gdb {

namespace {

using detail::s16;
using detail::s32;
using detail::s64;
using detail::Slot;
using detail::u16;
using detail::u32;

// Internal type codes of record formats.
enum Dtype : unsigned {
    // Codes 4 to 7 have no name here. plausibleDtype still accepts 6 and 7 as well as 0, and
    // field() reads any unnamed type as NULL.
    kText = 1,
    kCString = 2,
    kVarying = 3,
    kShort = 8,
    kLong = 9,
    kQuad = 10,
    kReal = 11,
    kDouble = 12,
    kDFloat = 13,
    kSqlDate = 14,
    kSqlTime = 15,
    kTimestamp = 16,
    kBlobId = 17,
    kArray = 18,
    kInt64 = 19,
    kDbKey = 20,
    kBoolean = 21,
};

// One field of a record format. parseDescriptor fills it from a format blob, and systemFormat
// fills it from a SysField list.
struct Desc {
    unsigned dtype = 0;
    int scale = 0;
    unsigned length = 0;
    int subType = 0;
    unsigned offset = 0;  // 0: the field has no place in records of this format
};

// A record layout: fields is indexed by field id. length is the end of the furthest placed field,
// and Cursor::next rejects a record shorter than this.
struct Format {
    std::vector<Desc> fields;
    unsigned length = 0;
    // Fields added with a default (12.x): records of older formats read the default, not NULL.
    std::map<unsigned, std::pair<Desc, Cell>> defaults;
};

// Packs a version into one comparable number, major in the high bits and minor in the low four:
// encode(11, 2) = 178 lies above encode(11, 1) = 177 and below encode(12, 0) = 192.
constexpr unsigned encode(unsigned major, unsigned minor) { return (major << 4) | minor; }

// System tables as each version lays them out. A field belongs to a version's layout when the version is at
// least `since`; the fields a version lacks are always the last ones.
struct SysField {
    // Matched by strcmp in SysRow::get. The field's index in its list is its field id, and also
    // its bit in the record's null bitmap.
    const char* name;
    unsigned dtype;
    unsigned length;  // as the engine declares it; a VARCHAR's count prefix is added by the rules below
    // systemFormat stops at the first field whose since is above the file's version, so a field's
    // list position and its since value must agree.
    unsigned since;
};

constexpr unsigned kName = 31;  // system identifiers: CHAR(31)
// Fields marked with this value count as present in every layout systemFormat builds for a file of
// 8.0 or later.
constexpr unsigned kOld = encode(8, 0);

// The order of each list below is load-bearing. It gives the field ids, the offsets systemFormat
// computes, and the null-bitmap bits SysRow::get tests. Reordering entries would misread every
// row.
const std::vector<SysField> kPagesFields = {
    {"RDB$PAGE_NUMBER", kLong, 4, kOld},
    {"RDB$RELATION_ID", kShort, 2, kOld},
    {"RDB$PAGE_SEQUENCE", kLong, 4, kOld},
    {"RDB$PAGE_TYPE", kShort, 2, kOld},
};
// The RDB$DESCRIPTOR blob is what parseDescriptor decodes into a Format for the (relation, format)
// pair.
const std::vector<SysField> kFormatsFields = {
    {"RDB$RELATION_ID", kShort, 2, kOld},
    {"RDB$FORMAT", kShort, 2, kOld},
    {"RDB$DESCRIPTOR", kBlobId, 8, kOld},
};
// Precision is added from 10.0, then security class and owner from 12.0. On older files
// SysRow::get returns nothing for these fields, and readCatalog then takes precision as 0.
const std::vector<SysField> kFieldsFields = {
    {"RDB$FIELD_NAME", kText, kName, kOld},        {"RDB$QUERY_NAME", kText, kName, kOld},
    {"RDB$VALIDATION_BLR", kBlobId, 8, kOld},      {"RDB$VALIDATION_SOURCE", kBlobId, 8, kOld},
    {"RDB$COMPUTED_BLR", kBlobId, 8, kOld},        {"RDB$COMPUTED_SOURCE", kBlobId, 8, kOld},
    {"RDB$DEFAULT_VALUE", kBlobId, 8, kOld},       {"RDB$DEFAULT_SOURCE", kBlobId, 8, kOld},
    {"RDB$FIELD_LENGTH", kShort, 2, kOld},         {"RDB$FIELD_SCALE", kShort, 2, kOld},
    {"RDB$FIELD_TYPE", kShort, 2, kOld},           {"RDB$FIELD_SUB_TYPE", kShort, 2, kOld},
    {"RDB$MISSING_VALUE", kBlobId, 8, kOld},       {"RDB$MISSING_SOURCE", kBlobId, 8, kOld},
    {"RDB$DESCRIPTION", kBlobId, 8, kOld},         {"RDB$SYSTEM_FLAG", kShort, 2, kOld},
    {"RDB$QUERY_HEADER", kBlobId, 8, kOld},        {"RDB$SEGMENT_LENGTH", kShort, 2, kOld},
    {"RDB$EDIT_STRING", kVarying, 127, kOld},      {"RDB$EXTERNAL_LENGTH", kShort, 2, kOld},
    {"RDB$EXTERNAL_SCALE", kShort, 2, kOld},       {"RDB$EXTERNAL_TYPE", kShort, 2, kOld},
    {"RDB$DIMENSIONS", kShort, 2, kOld},           {"RDB$NULL_FLAG", kShort, 2, kOld},
    {"RDB$CHARACTER_LENGTH", kShort, 2, kOld},     {"RDB$COLLATION_ID", kShort, 2, kOld},
    {"RDB$CHARACTER_SET_ID", kShort, 2, kOld},     {"RDB$FIELD_PRECISION", kShort, 2, encode(10, 0)},
    {"RDB$SECURITY_CLASS", kText, kName, encode(12, 0)}, {"RDB$OWNER_NAME", kText, kName, encode(12, 0)},
};
// readCatalog reads just the index name, field name and position from these rows. The double
// statistics field arrives from 11.0.
const std::vector<SysField> kSegmentsFields = {
    {"RDB$INDEX_NAME", kText, kName, kOld},
    {"RDB$FIELD_NAME", kText, kName, kOld},
    {"RDB$FIELD_POSITION", kShort, 2, kOld},
    {"RDB$STATISTICS", kDouble, 8, encode(11, 0)},
};
// readCatalog uses the name, relation, unique flag, index type, inactive flag and expression blob.
// A 1 in the unique flag or the type means unique or descending.
const std::vector<SysField> kIndicesFields = {
    {"RDB$INDEX_NAME", kText, kName, kOld},      {"RDB$RELATION_NAME", kText, kName, kOld},
    {"RDB$INDEX_ID", kShort, 2, kOld},           {"RDB$UNIQUE_FLAG", kShort, 2, kOld},
    {"RDB$DESCRIPTION", kBlobId, 8, kOld},       {"RDB$SEGMENT_COUNT", kShort, 2, kOld},
    {"RDB$INDEX_INACTIVE", kShort, 2, kOld},     {"RDB$INDEX_TYPE", kShort, 2, kOld},
    {"RDB$FOREIGN_KEY", kText, kName, kOld},     {"RDB$SYSTEM_FLAG", kShort, 2, kOld},
    {"RDB$EXPRESSION_BLR", kBlobId, 8, kOld},    {"RDB$EXPRESSION_SOURCE", kBlobId, 8, kOld},
    {"RDB$STATISTICS", kDouble, 8, kOld},
};
// readCatalog takes each column's name, table, domain (field source), position, field id and null
// flag from these rows.
const std::vector<SysField> kRelationFieldsFields = {
    {"RDB$FIELD_NAME", kText, kName, kOld},      {"RDB$RELATION_NAME", kText, kName, kOld},
    {"RDB$FIELD_SOURCE", kText, kName, kOld},    {"RDB$QUERY_NAME", kText, kName, kOld},
    {"RDB$BASE_FIELD", kText, kName, kOld},      {"RDB$EDIT_STRING", kVarying, 127, kOld},
    {"RDB$FIELD_POSITION", kShort, 2, kOld},     {"RDB$QUERY_HEADER", kBlobId, 8, kOld},
    {"RDB$UPDATE_FLAG", kShort, 2, kOld},        {"RDB$FIELD_ID", kShort, 2, kOld},
    {"RDB$VIEW_CONTEXT", kShort, 2, kOld},       {"RDB$DESCRIPTION", kBlobId, 8, kOld},
    {"RDB$DEFAULT_VALUE", kBlobId, 8, kOld},     {"RDB$SYSTEM_FLAG", kShort, 2, kOld},
    {"RDB$SECURITY_CLASS", kText, kName, kOld},  {"RDB$COMPLEX_NAME", kText, kName, kOld},
    {"RDB$NULL_FLAG", kShort, 2, kOld},          {"RDB$DEFAULT_SOURCE", kBlobId, 8, kOld},
    {"RDB$COLLATION_ID", kShort, 2, kOld},       {"RDB$GENERATOR_NAME", kText, kName, encode(12, 0)},
    {"RDB$IDENTITY_TYPE", kShort, 2, encode(12, 0)},
};
// RDB$RELATION_TYPE exists from 11.1 on. Where it is absent, readCatalog reads it as 0, so the
// type test passes for every relation of an older file.
const std::vector<SysField> kRelationsFields = {
    {"RDB$VIEW_BLR", kBlobId, 8, kOld},          {"RDB$VIEW_SOURCE", kBlobId, 8, kOld},
    {"RDB$DESCRIPTION", kBlobId, 8, kOld},       {"RDB$RELATION_ID", kShort, 2, kOld},
    {"RDB$SYSTEM_FLAG", kShort, 2, kOld},        {"RDB$DBKEY_LENGTH", kShort, 2, kOld},
    {"RDB$FORMAT", kShort, 2, kOld},             {"RDB$FIELD_ID", kShort, 2, kOld},
    {"RDB$RELATION_NAME", kText, kName, kOld},   {"RDB$SECURITY_CLASS", kText, kName, kOld},
    {"RDB$EXTERNAL_FILE", kVarying, 255, kOld},  {"RDB$RUNTIME", kBlobId, 8, kOld},
    {"RDB$EXTERNAL_DESCRIPTION", kBlobId, 8, kOld}, {"RDB$OWNER_NAME", kText, kName, kOld},
    {"RDB$DEFAULT_CLASS", kText, kName, kOld},   {"RDB$FLAGS", kShort, 2, kOld},
    {"RDB$RELATION_TYPE", kShort, 2, encode(11, 1)},
};
// generators() reads the name, id and system flag from these rows. The value itself lives on the
// generator pages, not in this row.
const std::vector<SysField> kGeneratorsFields = {
    {"RDB$GENERATOR_NAME", kText, kName, kOld},
    {"RDB$GENERATOR_ID", kShort, 2, kOld},
    {"RDB$SYSTEM_FLAG", kShort, 2, kOld},
    {"RDB$DESCRIPTION", kBlobId, 8, encode(11, 0)},
    {"RDB$SECURITY_CLASS", kText, kName, encode(12, 0)},
    {"RDB$OWNER_NAME", kText, kName, encode(12, 0)},
    {"RDB$INITIAL_VALUE", kInt64, 8, encode(12, 0)},
    {"RDB$GENERATOR_INCREMENT", kLong, 4, encode(12, 0)},
};

// Relation ids of the system tables read here. They key systemFields and systemFormats, and scan
// and Cursor::next compare them with the owner written on each pointer and data page.
enum SysRelation : std::uint16_t {
    kRelPages = 0,
    kRelFields = 2,
    kRelSegments = 3,
    kRelIndices = 4,
    kRelRelationFields = 5,
    kRelRelations = 6,
    kRelFormats = 8,
    kRelGenerators = 20,
};

// Page types listed in RDB$PAGES.
constexpr int kPagesPointer = 4, kPagesTransactions = 3, kPagesGenerators = 9;

using db::trimRight;

// Accepts 0, 1 to 3 and 6 to 21. parseDescriptor uses it both to reject damage and, for old blobs,
// to tell 12-byte entries from 16-byte ones: misaligned reads tend to land on an implausible type
// byte.
bool plausibleDtype(unsigned d) { return d == 0 || (d >= 1 && d <= 3) || (d >= 6 && d <= 21); }

// A descriptor whose length cannot hold its type's value is damage: reading the value would run past it.
bool lengthFits(unsigned dtype, unsigned length) {
    // Each numeric type needs at least its value's width, because field() reads that many bytes
    // from the offset without looking at the length.
    switch (dtype) {
        case kShort: return length >= 2;
        case kLong:
        case kReal:
        case kSqlDate:
        case kSqlTime: return length >= 4;
        case kQuad:
        case kInt64:
        case kDouble:
        case kDFloat:
        case kTimestamp:
        case kBlobId:
        case kArray: return length >= 8;
        // Only the 2-byte count prefix is required here. field() separately checks the count
        // against length - 2.
        case kVarying: return length >= 2;
        case kBoolean: return length >= 1;
        // Text and unnamed types pass with any length, including 0.
        default: return true;
    }
}

}  // namespace

// Linear search by exact, case-sensitive name. The first match wins, and nullptr is returned when
// no column matches.
const Column* Table::column(const std::string& name) const {
    for (const auto& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

// Only the low byte of the id is looked up: 0x0137 finds 0x37 = 55. An id with no entry gives an
// empty string.
std::string charsetName(int id) {
    static const std::map<int, const char*> names = {
        {0, "NONE"},       {1, "OCTETS"},     {2, "ASCII"},      {3, "UNICODE_FSS"}, {4, "UTF8"},
        {5, "SJIS_0208"},  {6, "EUCJ_0208"},  {9, "DOS737"},     {10, "DOS437"},     {11, "DOS850"},
        {12, "DOS865"},    {13, "DOS860"},    {14, "DOS863"},    {15, "DOS775"},     {16, "DOS858"},
        {17, "DOS862"},    {18, "DOS864"},    {19, "NEXT"},      {21, "ISO8859_1"},  {22, "ISO8859_2"},
        {23, "ISO8859_3"}, {34, "ISO8859_4"}, {35, "ISO8859_5"}, {36, "ISO8859_6"},  {37, "ISO8859_7"},
        {38, "ISO8859_8"}, {39, "ISO8859_9"}, {40, "ISO8859_13"}, {44, "KSC_5601"},  {45, "DOS852"},
        {46, "DOS857"},    {47, "DOS861"},    {48, "DOS866"},    {49, "DOS869"},     {50, "CYRL"},
        {51, "WIN1250"},   {52, "WIN1251"},   {53, "WIN1252"},   {54, "WIN1253"},    {55, "WIN1254"},
        {56, "BIG_5"},     {57, "GB_2312"},   {58, "WIN1255"},   {59, "WIN1256"},    {60, "WIN1257"},
        {63, "KOI8R"},     {64, "KOI8U"},     {65, "WIN1258"},   {66, "TIS620"},     {67, "GBK"},
        {68, "CP943C"},    {69, "GB18030"},
    };
    auto it = names.find(id & 0xFF);
    return it == names.end() ? std::string() : std::string(it->second);
}

// Masks the id like charsetName. Any id without an entry falls back to 1254; that includes 0, 1, 2
// and 55.
int charsetCodePage(int id) {
    static const std::map<int, int> pages = {
        {3, kUtf8}, {4, kUtf8}, {9, 737},   {10, 437},  {11, 850},  {12, 865},  {13, 860},  {14, 863},
        {15, 775},  {17, 862},  {18, 864},  {21, 1252}, {45, 852},  {46, 857},  {47, 861},  {48, 866},
        {49, 869},  {51, 1250}, {52, 1251}, {53, 1252}, {54, 1253}, {58, 1255}, {59, 1256}, {60, 1257},
        {65, 1258},
    };
    auto it = pages.find(id & 0xFF);
    return it == pages.end() ? 1254 : it->second;
}

namespace {

// Integer power of ten used to shift scales: pow10(3) = 1000. A zero or negative n gives 1.
std::int64_t pow10(int n) {
    std::int64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The type families that choose convert's rule. kQuad counts as integral, kDFloat as floating,
// kCString as textual.
bool integral(unsigned d) { return d == kShort || d == kLong || d == kInt64 || d == kQuad; }
bool floating(unsigned d) { return d == kReal || d == kDouble || d == kDFloat; }
bool textual(unsigned d) { return d == kText || d == kCString || d == kVarying; }

// A value of one record format in the type of another: a column whose type was altered keeps its older rows
// in the old type, and the engine converts them when it reads them.
std::optional<Cell> convert(const Cell& in, const Desc& from, const Desc& to) {
    // NULL passes through unchanged, whatever the two types.
    if (in.null) return in;
    Cell out = in;
    // Scale is the power of ten the stored integer is multiplied by. Moving between integer types
    // therefore only rescales; the width of the target type is not checked.
    if (integral(from.dtype) && integral(to.dtype)) {
        if (from.scale == to.scale) return out;
        // Lower target scale means more decimal places: 5 at scale 0 into scale -2 becomes 5 × 100
        // = 500.
        if (from.scale > to.scale) {
            out.integer = in.integer * pow10(from.scale - to.scale);
        } else {
            // Fewer decimal places rounds half away from zero. For 1250 from scale -2 to 0: q =
            // 12, r = 50, and 2×50 ≥ 100 gives 13. For -1250 it gives -13.
            const std::int64_t p = pow10(to.scale - from.scale);
            const std::int64_t q = in.integer / p, r = in.integer % p;
            out.integer = q + (2 * std::llabs(r) >= p ? (in.integer < 0 ? -1 : 1) : 0);
        }
        return out;
    }
    // The scale is applied to the double: 1234 at scale -2 becomes 12.34.
    if (integral(from.dtype) && floating(to.dtype)) {
        out.real = static_cast<double>(in.integer) * std::pow(10.0, from.scale);
        return out;
    }
    if (floating(from.dtype) && integral(to.dtype)) {
        // The scale is removed, then llround rounds half away from zero: 3.7 into scale -1 becomes
        // 37.
        out.integer = std::llround(in.real / std::pow(10.0, to.scale));
        return out;
    }
    // REAL and DOUBLE both keep the value in real, so nothing is converted.
    if (floating(from.dtype) && floating(to.dtype)) return out;
    if (textual(from.dtype) && textual(to.dtype)) {
        // CHAR targets are padded with blanks or cut to the target length: "AB" into a length-4
        // CHAR becomes "AB  ".
        if (to.dtype == kText) {
            if (out.bytes.size() < to.length) out.bytes.append(to.length - out.bytes.size(), ' ');
            else out.bytes.resize(to.length);
        } else {
            // A VARYING's length includes its 2-byte count, so a length of 12 leaves room for 10
            // bytes. CHAR padding is trimmed first, so it does not use up that room.
            const std::size_t room = to.dtype == kVarying ? to.length - 2 : to.length;
            if (from.dtype == kText) out.bytes = trimRight(out.bytes);
            if (out.bytes.size() > room) out.bytes.resize(room);
        }
        return out;
    }
    // Numbers go to text by building their decimal string, then passing it through the text rule
    // above as a VARYING. That path truncates but never trims.
    if ((integral(from.dtype) || floating(from.dtype)) && textual(to.dtype)) {
        std::string s;
        if (integral(from.dtype)) {
            // Worked case: -5 at scale -3. s = "5" is padded to "0005", the point goes in at 1 to
            // give "0.005", and the sign makes "-0.005". With scale 2, 7 becomes "700".
            s = std::to_string(std::llabs(in.integer));
            if (from.scale < 0) {
                const std::size_t digits = static_cast<std::size_t>(-from.scale);
                if (s.size() <= digits) s.insert(0, digits - s.size() + 1, '0');
                s.insert(s.size() - digits, ".");
            } else if (from.scale > 0) {
                s.append(static_cast<std::size_t>(from.scale), '0');
            }
            if (in.integer < 0) s.insert(0, "-");
        } else {
            s = formatNumber(in.real);
        }
        Desc tmp = from;
        // Marking the source as VARYING keeps the recursive call on the text path, without the
        // CHAR trimming step.
        tmp.dtype = kVarying;
        Cell c;
        c.null = false;
        c.bytes = s;
        return convert(c, tmp, to);
    }
    // The day number stays in integer, and time is set to midnight.
    if (from.dtype == kSqlDate && to.dtype == kTimestamp) {
        out.time = 0;
        return out;
    }
    // The day number stays in integer. A Date column's toValue reads only that member.
    if (from.dtype == kTimestamp && to.dtype == kSqlDate) return out;
    // Same type with a different length or scale, e.g. two blob ids: the value is taken unchanged.
    if (from.dtype == to.dtype) return out;
    // Any other pair is refused. Cursor::next throws for a stored value, but drops a default it
    // cannot convert, leaving the cell NULL.
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

struct Database::Impl {
    // All page reads, transaction states and blob reads go through the one Storage built from this
    // path.
    explicit Impl(const std::string& path) : storage(path) {}

    detail::Storage storage;
    // Filled by readPages. Each vector's index is the page sequence, checked there to run from 0
    // without gaps.
    std::map<std::uint16_t, std::vector<std::uint32_t>> pointerPages;  // relation -> pointer pages by sequence
    std::vector<std::uint32_t> generatorPages;                          // by sequence
    // Filled by readFormats from the visible RDB$FORMATS rows, for system and user relations
    // alike.
    std::map<std::pair<int, int>, Format> formats;                      // (relation, format number)
    // format() prefers these for format number 0 of the listed relations. They are rebuilt
    // whenever maxAlign changes.
    std::map<std::uint16_t, Format> systemFormats;                      // format 0 of the system tables
    // Each system relation id mapped to its SysField list. SysRow::get finds a field's id by its
    // position in that list.
    std::map<std::uint16_t, const std::vector<SysField>*> systemFields;
    // Upper bound on a field's alignment in systemFormat. It is 8 for files of 11 and later; for
    // older files the constructor picks 4 or 8.
    unsigned maxAlign = 8;
    std::vector<Table> tables;
    std::map<int, std::vector<Desc>> currentDescs;  // relation -> descriptor of each column, as Table::columns
    std::vector<Index> indexes;
    // Messages for the caller about rows read in a way other than the plain one. visible adds one
    // per limbo transaction.
    std::vector<std::string> notes;
    // Limbo transaction numbers already reported, so each gives one note however many records it
    // wrote.
    std::set<std::uint64_t> limboNoted;

    const FileInfo& info() const { return storage.info(); }
    // Uses the minor version the file was created with, so the system layouts follow the creating
    // version.
    unsigned odsCode() const { return encode(info().odsMajor, info().odsMinorOriginal); }
    // Reports damage at the page through storage and does not return. format() relies on this and
    // never falls through to dereference a missing entry.
    [[noreturn]] void damaged(std::uint32_t page, const std::string& what) const { storage.damaged(page, what); }

    Format systemFormat(const std::vector<SysField>& fields) const;
    void buildSystemFormats();
    const Format& format(std::uint16_t relation, unsigned number, std::uint32_t page);
    Format parseDescriptor(const std::string& blob, std::uint16_t relation, int number) const;

    // The version of the primary record at `slot` a new transaction would read; false when there is none.
    // Without `needData` the committed version's data is not read (counting).
    bool visible(Slot slot, const std::string& table, std::vector<unsigned char>& data, unsigned& formatNo,
                 bool systemOnly, bool needData = true);
    Cell field(const Desc& d, const std::vector<unsigned char>& data, std::uint32_t page);
    std::string blob(std::uint16_t relation, std::uint64_t number);

    // Calls `f(data, formatNo, dataPage)` for every visible row of a relation, in storage order.
    template <class F>
    void scan(std::uint16_t relation, const std::string& table, bool systemOnly, F&& f, bool needData = true);

    void readPages();
    void readFormats();
    void readCatalog();
};

// A row of a system table, its fields read by name.
class SysRow {
public:
    SysRow(Database::Impl& db, std::uint16_t relation, const std::vector<unsigned char>& data, unsigned formatNo,
           std::uint32_t page)
        : db_(db), relation_(relation), data_(data), page_(page), format_(db.format(relation, formatNo, page)) {}

    // Finds the name in the relation's list; its index i is the field id. Bit i of the null bitmap
    // starts at byte 0: id 10 is byte 1, bit 2. An unknown name, a field this format lacks, a set
    // null bit or an empty record all give nullopt, so absent and NULL look the same to callers.
    std::optional<Cell> get(const char* name) {
        const auto& list = *db_.systemFields.at(relation_);
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (std::strcmp(list[i].name, name) != 0) continue;
            // A field newer than the file's version gets no slot from systemFormat. A format from
            // RDB$FORMATS may also mark a field as unplaced with offset 0.
            if (i >= format_.fields.size() || !format_.fields[i].offset) return std::nullopt;
            // An empty record is treated as all NULL rather than being indexed.
            if (data_.empty() || (data_[i >> 3] & (1u << (i & 7)))) return std::nullopt;
            Cell c = db_.field(format_.fields[i], data_, page_);
            if (c.null) return std::nullopt;
            return c;
        }
        return std::nullopt;
    }
    // Drops the trailing blanks of CHAR(31) names. A missing or NULL field gives an empty string.
    std::string text(const char* name) {
        auto c = get(name);
        return c ? trimRight(c->bytes) : std::string();
    }
    // Returns the integer member of the cell. The callers here apply it to SMALLINT, INTEGER and
    // BIGINT fields.
    std::optional<std::int64_t> number(const char* name) {
        auto c = get(name);
        if (!c) return std::nullopt;
        return c->integer;
    }
    // Used on blob fields such as RDB$VIEW_BLR to mean 'has a value'. A blob id of zero counts as
    // absent. Reading a blob field also reads the whole blob.
    bool present(const char* name) { return get(name).has_value(); }

private:
    Database::Impl& db_;
    std::uint16_t relation_;
    // Held by reference, not copied: a SysRow must not outlive the record buffer that scan hands
    // to its callback.
    const std::vector<unsigned char>& data_;
    std::uint32_t page_;
    // Resolved once, in the constructor. An unknown format number reports damage there, before any
    // field is read.
    const Format& format_;
};

Format Database::Impl::systemFormat(const std::vector<SysField>& fields) const {
    Format f;
    const unsigned ods = odsCode();
    // n counts the leading fields whose since is at most the file's version. Later fields are left
    // out of the layout entirely.
    std::size_t n = 0;
    while (n < fields.size() && fields[n].since <= ods) ++n;
    // The null flags come first: one bit per field, rounded up past a whole 32-bit word.
    unsigned offset = static_cast<unsigned>(((n + 32) & ~std::size_t{31}) >> 3);
    // With 4 fields, the flags take (4+32)&~31 = 32 bits = 4 bytes; with 32 fields they take 64
    // bits = 8 bytes. Values start after that.
    for (std::size_t i = 0; i < n; ++i) {
        Desc d;
        d.dtype = fields[i].dtype;
        d.length = fields[i].length;
        // From 11.2, a VARYING's stored length includes its 2-byte count. Before that, the list's
        // 127 or 255 is taken as the whole length.
        if (d.dtype == kVarying && ods >= encode(11, 2)) d.length += 2;
        if (d.dtype == kText) d.subType = 0;
        // Numbers align to their own size (2, 4 or 8), CHAR to 1 and VARYING to its 2-byte count,
        // all capped at maxAlign. With maxAlign 4, a DOUBLE lands on a multiple of 4.
        unsigned align = d.length;
        if (d.dtype == kText || d.dtype == kCString) align = 1;
        else if (d.dtype == kVarying) align = 2;
        align = std::min(align, maxAlign);
        // Rounds up to the alignment, which is a power of two for every entry here: offset 6 with
        // align 4 becomes 8.
        offset = (offset + align - 1) & ~(align - 1);
        d.offset = offset;
        offset += d.length;
        f.fields.push_back(d);
    }
    // The end of the last field, with no padding after it. The constructor's alignment test
    // compares the first RDB$RELATIONS record's size with this.
    f.length = offset;
    return f;
}

// Rebuilds all system layouts from scratch. The constructor calls it again after switching
// maxAlign for old files.
void Database::Impl::buildSystemFormats() {
    systemFields = {{kRelPages, &kPagesFields},         {kRelFormats, &kFormatsFields},
                    {kRelFields, &kFieldsFields},       {kRelSegments, &kSegmentsFields},
                    {kRelIndices, &kIndicesFields},     {kRelRelationFields, &kRelationFieldsFields},
                    {kRelRelations, &kRelationsFields}, {kRelGenerators, &kGeneratorsFields}};
    systemFormats.clear();
    for (const auto& [id, fields] : systemFields) systemFormats[id] = systemFormat(*fields);
}

// Format 0 of a system relation comes from the built layouts. Anything else, including format 0 of
// a user relation, must be in formats, or the page is reported damaged.
const Format& Database::Impl::format(std::uint16_t relation, unsigned number, std::uint32_t page) {
    if (number == 0) {
        auto s = systemFormats.find(relation);
        if (s != systemFormats.end()) return s->second;
    }
    auto f = formats.find({relation, static_cast<int>(number)});
    if (f == formats.end())
        damaged(page, std::to_string(relation) + " numaralı tablonun " + std::to_string(number) +
                          ". kayıt biçimi katalogda yok");
    return f->second;
}

Format Database::Impl::parseDescriptor(const std::string& blob, std::uint16_t relation, int number) const {
    const auto* b = reinterpret_cast<const unsigned char*>(blob.data());
    auto bad = [&] {
        return Error(storage.path() + " veritabanı bozuk: " + std::to_string(relation) + " numaralı tablonun " +
                     std::to_string(number) + ". kayıt biçimi okunamıyor.");
    };
    Format f;
    // size is the bytes per descriptor entry. start is where the first entry begins after any
    // header.
    std::size_t count = 0, size = 12, start = 0;
    // From 12 on, a 16-bit count comes first, then count entries of 12 bytes each: a count of 3
    // needs 2 + 36 = 38 bytes.
    if (info().odsMajor >= 12) {
        if (blob.size() < 2) throw bad();
        count = u16(b);
        start = 2;
        if (blob.size() < start + count * size) throw bad();
    } else {
        // Before 11.0 the engine stored its in-memory descriptors: 12 bytes on 32-bit builds, 16 on 64-bit.
        auto fits = [&](std::size_t s) {
            // The blob must divide evenly into entries. Every type byte must be plausible, and
            // every nonzero offset at most 65535 and no lower than the offset before it.
            if (blob.size() % s) return false;
            unsigned last = 0;
            for (std::size_t i = 0; i < blob.size() / s; ++i) {
                const unsigned char* p = b + i * s;
                std::uint64_t off = u32(p + 8);
                if (s == 16) off |= static_cast<std::uint64_t>(u32(p + 12)) << 32;
                if (!plausibleDtype(p[0]) || off > 65535) return false;
                if (off && off < last) return false;
                if (off) last = static_cast<unsigned>(off);
            }
            return true;
        };
        // From 11.0 the 12-byte layout is taken without testing. Before that, a blob that passes
        // both tests (48 bytes = 4×12 = 3×16) is read as 12-byte entries.
        if (info().odsMajor >= 11 || fits(12)) size = 12;
        else if (fits(16)) size = 16;
        else throw bad();
        count = blob.size() / size;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // Entry bytes: 0 type, 1 signed scale, 2-3 length, 4-5 subtype, 8-11 offset. Bytes 6-7 are
        // not read, and in 16-byte entries neither is the high offset word, which fits already
        // required to be 0.
        const unsigned char* p = b + start + i * size;
        Desc d;
        d.dtype = p[0];
        d.scale = static_cast<signed char>(p[1]);
        d.length = u16(p + 2);
        d.subType = s16(p + 4);
        d.offset = u32(p + 8);
        if (!plausibleDtype(d.dtype) || d.offset > 65535 || !lengthFits(d.dtype, d.length)) throw bad();
        // Fields with offset 0 have no place in the record and do not extend the format's length.
        if (d.offset) f.length = std::max(f.length, d.offset + d.length);
        f.fields.push_back(d);
    }
    // Only files of 12 and later carry a list of added-field defaults after the descriptors.
    if (info().odsMajor < 12) return f;
    std::size_t pos = start + count * size;
    // A blob that ends right after the descriptors has no defaults list, and that is not damage.
    if (pos + 2 > blob.size()) return f;
    const unsigned defaults = u16(b + pos);
    pos += 2;
    for (unsigned k = 0; k < defaults; ++k) {
        // Each default has a 14-byte header: bytes 0-1 field id, 2 type, 3 scale, 4-5 length, 6-7
        // subtype, and 8-13 are skipped. Its value follows in length bytes.
        if (pos + 14 > blob.size()) throw bad();
        const unsigned id = u16(b + pos);
        Desc d;
        d.dtype = b[pos + 2];
        d.scale = static_cast<signed char>(b[pos + 3]);
        d.length = u16(b + pos + 4);
        d.subType = s16(b + pos + 6);
        pos += 14;
        if (pos + d.length > blob.size() || !lengthFits(d.dtype, d.length)) throw bad();
        // The value is laid out as a record of one field at offset 0.
        std::vector<unsigned char> value(b + pos, b + pos + d.length);
        pos += d.length;
        Cell c;
        c.null = false;
        switch (d.dtype) {
            case kShort: c.integer = s16(value.data()); break;
            case kLong:
            case kSqlDate: c.integer = s32(value.data()); break;
            case kSqlTime: c.integer = u32(value.data()); break;
            case kTimestamp:
                c.integer = s32(value.data());
                c.time = static_cast<std::int32_t>(u32(value.data() + 4));
                break;
            case kInt64:
            case kQuad: c.integer = s64(value.data()); break;
            case kReal: {
                float x;
                std::memcpy(&x, value.data(), 4);
                c.real = x;
                break;
            }
            case kDouble:
            case kDFloat: std::memcpy(&c.real, value.data(), 8); break;
            case kBoolean: c.integer = value[0] != 0; break;
            case kVarying:
                // The VARYING count is clipped to the bytes actually present after the prefix.
                c.bytes.assign(value.begin() + 2, value.begin() + 2 + std::min<std::size_t>(u16(value.data()), value.size() - 2));
                break;
            case kText: c.bytes.assign(value.begin(), value.end()); break;
            default: c.null = true; break;  // blobs and the like: no default is taken
        }
        // Ids beyond the descriptor count are dropped, and a later entry for the same id replaces
        // an earlier one.
        if (id < f.fields.size()) f.defaults[id] = {d, c};
    }
    return f;
}

// Passes the relation's pointer pages to storage, or an empty list when it has none. The static
// list keeps the reference valid after this returns.
std::string Database::Impl::blob(std::uint16_t relation, std::uint64_t number) {
    auto it = pointerPages.find(relation);
    static const std::vector<std::uint32_t> none;
    return storage.blob(relation, number, it == pointerPages.end() ? none : it->second);
}

Cell Database::Impl::field(const Desc& d, const std::vector<unsigned char>& data, std::uint32_t page) {
    Cell c;
    // A field with no place, or one running past the record, returns the Cell as default-built,
    // without reading.
    if (!d.offset || d.offset + d.length > data.size()) return c;
    // The null flags come first, one bit per field in the order of the format.
    const unsigned char* p = data.data() + d.offset;
    c.null = false;
    switch (d.dtype) {
        case kText: c.bytes.assign(reinterpret_cast<const char*>(p), d.length); break;
        case kCString: {
            // CString: up to the first zero byte, or the whole length when there is none.
            const void* nul = std::memchr(p, 0, d.length);
            c.bytes.assign(reinterpret_cast<const char*>(p), nul ? static_cast<const unsigned char*>(nul) - p : d.length);
            break;
        }
        case kVarying: {
            const unsigned n = u16(p);
            // A count larger than the room after the prefix is damage: a length of 12 holds at
            // most 10 bytes.
            if (d.length < 2 || n > d.length - 2) damaged(page, "VARCHAR değerinin uzunluğu alanını aşıyor");
            c.bytes.assign(reinterpret_cast<const char*>(p + 2), n);
            break;
        }
        case kShort: c.integer = s16(p); break;
        case kLong: c.integer = s32(p); break;
        case kQuad:
        case kInt64: c.integer = s64(p); break;
        case kReal: {
            float x;
            std::memcpy(&x, p, sizeof x);
            c.real = x;
            break;
        }
        case kDouble:
        case kDFloat: std::memcpy(&c.real, p, sizeof c.real); break;
        case kSqlDate: c.integer = s32(p); break;
        case kSqlTime: c.integer = u32(p); break;
        case kTimestamp:
            c.integer = s32(p);
            c.time = static_cast<std::int32_t>(u32(p + 4));
            break;
        case kBoolean: c.integer = *p != 0; break;
        case kBlobId: {
            const std::uint16_t relation = u16(p);
            // The 16-bit relation is at byte 0. The number is the 32-bit word at byte 4, with byte
            // 3 as bits 32-39: byte 3 = 1 and word = 5 give 2^32 + 5.
            const std::uint64_t number = u32(p + 4) | (static_cast<std::uint64_t>(p[3]) << 32);
            // An id of relation 0 and number 0 is read as NULL, and no blob is fetched.
            if (relation == 0 && number == 0) {
                c.null = true;
                break;
            }
            c.bytes = blob(relation, number);
            break;
        }
        default: c.null = true; break;  // arrays and the like are not read
    }
    return c;
}

bool Database::Impl::visible(Slot slot, const std::string& table, std::vector<unsigned char>& data,
                             unsigned& formatNo, bool systemOnly, bool needData) {
    detail::VersionHeader v;
    // No version at the slot means there is no record on that line.
    if (!storage.version(slot, v)) return false;
    if (v.flags & (detail::kChain | detail::kFragment | detail::kBlob)) return false;  // not the head of a record
    bool loaded = false;
    std::vector<unsigned char> older;
    // Walks from the newest version back through older ones. data holds the version under
    // inspection once loaded is true.
    for (std::uint64_t hops = 0;; ++hops) {
        // The walk is cut at pageCount × 64 hops and taken as a cycle in the version chain.
        if (hops > storage.pageCount() * 64) damaged(slot.page, "kaydın eski sürümleri bir döngü oluşturuyor");
        // The page list and the catalog were written by the engine's own transaction.
        const auto state = systemOnly ? detail::Storage::TxState::Committed : storage.state(v.transaction);
        if (state == detail::Storage::TxState::Committed) {
            // A committed deletion hides the row, even when older versions exist.
            if (v.flags & detail::kDeleted) return false;
            // Loads the head's data only when no back version was loaded yet. Without needData,
            // only the header is consulted.
            if (!loaded && needData) storage.versionData(slot, data, nullptr);
            formatNo = v.format;
            return true;
        }
        // Any state but Committed falls through to the back version. Limbo is also noted once per
        // transaction.
        if (state == detail::Storage::TxState::Limbo && limboNoted.insert(v.transaction).second)
            notes.push_back(storage.path() + ": " + table +
                            " tablosundaki en az bir kaydın en yeni sürümünü yarıda kalmış (limbo) " +
                            std::to_string(v.transaction) +
                            " numaralı işlem yazmış; bu sürüm onaylanmamış sayıldı, kaydın bir önceki sürümü okundu.");
        // No older version: the row did not exist for a committed transaction.
        if (!v.back.page) return false;
        // A back version may be stored as its differences from the newer one; then the newer one is needed.
        const bool delta = (v.flags & detail::kDelta) != 0;
        // The newer version's data is loaded first when the back version is stored as differences
        // from it.
        if (delta && !loaded) storage.versionData(slot, data, nullptr);
        detail::VersionHeader b;
        if (!storage.version(v.back, b)) damaged(v.back.page, std::to_string(v.back.line) + ". satırda beklenen eski kayıt sürümü yok");
        // With delta, the older version is rebuilt on top of the newer data. Otherwise it is read
        // whole.
        storage.versionData(v.back, older, delta ? &data : nullptr);
        // Swapping leaves the older version in data. The newer one's buffer is reused on the next
        // hop.
        data.swap(older);
        loaded = true;
        slot = v.back;
        v = b;
    }
}

template <class F>
void Database::Impl::scan(std::uint16_t relation, const std::string& table, bool systemOnly, F&& f, bool needData) {
    const unsigned ps = storage.pageSize();
    std::vector<std::uint32_t> pps;
    // RDB$PAGES cannot use pointerPages, which it is the source of. Its own pointer pages are
    // chained from the header's first page through the 32-bit link at byte 20, and seen stops a
    // cycle.
    if (relation == kRelPages) {
        std::set<std::uint32_t> seen;
        for (std::uint32_t p = info().pagesRelation; p; p = u32(storage.page(p, detail::kPointerPage) + 20)) {
            if (!seen.insert(p).second) damaged(p, "sayfa listesinin işaretçi sayfaları bir döngü oluşturuyor");
            pps.push_back(p);
        }
    } else {
        // Any other relation uses the lists readPages built, so scanning one before readPages
        // finds no pages at all.
        auto it = pointerPages.find(relation);
        if (it != pointerPages.end()) pps = it->second;
    }
    std::vector<std::uint32_t> dataPages;
    std::vector<unsigned char> data;
    for (std::uint32_t pp : pps) {
        if (!pp) continue;
        const unsigned char* p = storage.page(pp, detail::kPointerPage);
        // Bytes 26 and 24 of a pointer page hold its owning relation and slot count. Slots are 4
        // bytes each from byte 32, so a 4096-byte page allows up to 1016 slots.
        if (u16(p + 26) != relation) damaged(pp, "işaretçi sayfası başka bir tabloya ait");
        const unsigned count = u16(p + 24);
        if (32 + 4u * count > ps) damaged(pp, "işaretçi sayfasının sayısı sayfayı aşıyor");
        // The slot numbers are copied out before any data page is read, so no pointer into the
        // pointer page is held across other page reads.
        dataPages.clear();
        for (unsigned i = 0; i < count; ++i) dataPages.push_back(u32(p + 32 + 4 * i));
        for (std::uint32_t dp : dataPages) {
            if (!dp) continue;
            const unsigned char* d = storage.page(dp, detail::kDataPage);
            // Bytes 20 and 22 of a data page hold its owner and its number of lines.
            if (u16(d + 20) != relation) damaged(dp, "veri sayfası başka bir tabloya ait");
            const unsigned lines = u16(d + 22);
            for (unsigned line = 0; line < lines; ++line) {
                unsigned formatNo = 0;
                // data is reused for every line, so a callback must copy whatever it keeps.
                if (!visible(Slot{dp, static_cast<std::uint16_t>(line)}, table, data, formatNo, systemOnly, needData))
                    continue;
                f(data, formatNo, dp);
            }
        }
    }
}

void Database::Impl::readPages() {
    std::map<std::uint16_t, std::map<std::int64_t, std::uint32_t>> pointers;
    std::map<std::int64_t, std::uint32_t> tips, gens;
    // Scanned with systemOnly, because the transaction inventory is loaded only at the end of this
    // function; until then no transaction state is known.
    scan(kRelPages, "RDB$PAGES", true, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
        SysRow row(*this, kRelPages, data, formatNo, page);
        const auto number = row.number("RDB$PAGE_NUMBER");
        const auto relation = row.number("RDB$RELATION_ID");
        const auto sequence = row.number("RDB$PAGE_SEQUENCE");
        const auto type = row.number("RDB$PAGE_TYPE");
        // Rows lacking a page number, sequence or type are skipped. A missing relation only keeps
        // a row out of the pointer lists.
        if (!number || !sequence || !type) return;
        const auto pageNo = static_cast<std::uint32_t>(*number);
        // A pointer row needs a relation id, and 0 counts. A later row with the same sequence
        // replaces an earlier one.
        if (*type == kPagesPointer && relation) pointers[static_cast<std::uint16_t>(*relation)][*sequence] = pageNo;
        else if (*type == kPagesTransactions) tips[*sequence] = pageNo;
        else if (*type == kPagesGenerators) gens[*sequence] = pageNo;
    });
    // Sequences must run 0, 1, 2… without a gap: {0, 1, 3} reports damage at the page listed for
    // 3.
    auto inOrder = [&](const std::map<std::int64_t, std::uint32_t>& bySequence, const char* what) {
        std::vector<std::uint32_t> out;
        for (const auto& [sequence, page] : bySequence) {
            if (sequence != static_cast<std::int64_t>(out.size()))
                damaged(page, std::string(what) + " sayfalarının sırası eksik");
            out.push_back(page);
        }
        return out;
    };
    for (const auto& [relation, bySequence] : pointers) pointerPages[relation] = inOrder(bySequence, "işaretçi");
    // From here on, scans without systemOnly can ask for transaction states. That is why
    // readFormats must follow.
    storage.loadTransactions(inOrder(tips, "işlem envanteri"));
    generatorPages = inOrder(gens, "üreteç");
}

void Database::Impl::readFormats() {
    // Uses real transaction states, so a format row from a transaction that is not committed is
    // skipped.
    scan(kRelFormats, "RDB$FORMATS", false, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
        SysRow row(*this, kRelFormats, data, formatNo, page);
        const auto relation = row.number("RDB$RELATION_ID");
        const auto number = row.number("RDB$FORMAT");
        auto descriptor = row.get("RDB$DESCRIPTOR");
        if (!relation || !number || !descriptor) return;
        // A later visible row for the same (relation, number) replaces the earlier one.
        formats[{static_cast<int>(*relation), static_cast<int>(*number)}] =
            parseDescriptor(descriptor->bytes, static_cast<std::uint16_t>(*relation), static_cast<int>(*number));
    });
}

namespace {

// The type facts of one RDB$FIELDS row, copied into each column that names it as its source.
struct Domain {
    int type = 0, subType = 0, length = 0, scale = 0, precision = 0, charset = 0, charLength = 0, segment = 0;
    bool notNull = false, computed = false, array = false;
    std::string computedSource;
};

// The physical type a column's current descriptor is read as. CString reads as Varchar, Quad as
// BigInt, DFloat as Double, and arrays and unnamed codes as Unsupported.
Physical physicalOf(unsigned dtype) {
    switch (dtype) {
        case kText: return Physical::Char;
        case kCString:
        case kVarying: return Physical::Varchar;
        case kShort: return Physical::SmallInt;
        case kLong: return Physical::Integer;
        case kQuad:
        case kInt64: return Physical::BigInt;
        case kReal: return Physical::Float;
        case kDouble:
        case kDFloat: return Physical::Double;
        case kSqlDate: return Physical::Date;
        case kSqlTime: return Physical::Time;
        case kTimestamp: return Physical::Timestamp;
        case kBlobId: return Physical::Blob;
        case kBoolean: return Physical::Boolean;
        default: return Physical::Unsupported;
    }
}

}  // namespace

void Database::Impl::readCatalog() {
    // What the column and index passes need to know about one relation. user decides whether a
    // table is built for it at all.
    struct Relation {
        int id = 0, format = 0;
        bool user = false;
    };
    std::map<std::string, Relation> relations;
    scan(kRelRelations, "RDB$RELATIONS", false, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
        SysRow row(*this, kRelRelations, data, formatNo, page);
        Relation r;
        // A missing id becomes -1, which keeps the relation out of the user tables.
        r.id = static_cast<int>(row.number("RDB$RELATION_ID").value_or(-1));
        r.format = static_cast<int>(row.number("RDB$FORMAT").value_or(0));
        const auto type = row.number("RDB$RELATION_TYPE").value_or(0);
        // A user table needs system flag 0, no view BLR, no external file, relation type 0 (absent
        // counts as 0) and an id.
        r.user = row.number("RDB$SYSTEM_FLAG").value_or(0) == 0 && !row.present("RDB$VIEW_BLR") &&
                 !row.present("RDB$EXTERNAL_FILE") && type == 0 && r.id >= 0;
        // Keyed by the trimmed name. When several visible rows have the same name, the last one
        // scanned wins.
        relations[row.text("RDB$RELATION_NAME")] = r;
    });

    std::map<std::string, Domain> domains;
    scan(kRelFields, "RDB$FIELDS", false, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
        SysRow row(*this, kRelFields, data, formatNo, page);
        Domain d;
        d.type = static_cast<int>(row.number("RDB$FIELD_TYPE").value_or(0));
        d.subType = static_cast<int>(row.number("RDB$FIELD_SUB_TYPE").value_or(0));
        d.length = static_cast<int>(row.number("RDB$FIELD_LENGTH").value_or(0));
        d.scale = static_cast<int>(row.number("RDB$FIELD_SCALE").value_or(0));
        d.precision = static_cast<int>(row.number("RDB$FIELD_PRECISION").value_or(0));
        d.charset = static_cast<int>(row.number("RDB$CHARACTER_SET_ID").value_or(0));
        d.charLength = static_cast<int>(row.number("RDB$CHARACTER_LENGTH").value_or(0));
        d.segment = static_cast<int>(row.number("RDB$SEGMENT_LENGTH").value_or(0));
        d.notNull = row.number("RDB$NULL_FLAG").value_or(0) != 0;
        // A domain counts as computed when its computed BLR blob is present. Its stored values are
        // then not read.
        d.computed = row.present("RDB$COMPUTED_BLR");
        d.array = row.number("RDB$DIMENSIONS").value_or(0) > 0;
        if (d.computed) d.computedSource = trimRight(row.text("RDB$COMPUTED_SOURCE"));
        // Keyed by domain name, for the columns' field source lookups below.
        domains[row.text("RDB$FIELD_NAME")] = d;
    });

    std::map<std::string, std::vector<Column>> columns;
    scan(kRelRelationFields, "RDB$RELATION_FIELDS", false,
         [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
             SysRow row(*this, kRelRelationFields, data, formatNo, page);
             const std::string table = row.text("RDB$RELATION_NAME");
             auto r = relations.find(table);
             // Columns of views, system and external relations are dropped here.
             if (r == relations.end() || !r->second.user) return;
             Column c;
             c.name = row.text("RDB$FIELD_NAME");
             c.domain = row.text("RDB$FIELD_SOURCE");
             // A missing field id becomes -1. Cursor::next leaves such a column NULL.
             c.fieldId = static_cast<int>(row.number("RDB$FIELD_ID").value_or(-1));
             c.position = static_cast<int>(row.number("RDB$FIELD_POSITION").value_or(0));
             c.notNull = row.number("RDB$NULL_FLAG").value_or(0) != 0;
             columns[table].push_back(std::move(c));
         });

    for (auto& [name, r] : relations) {
        if (!r.user) continue;
        Table t;
        t.name = name;
        t.relationId = r.id;
        t.format = r.format;
        auto& cols = columns[name];
        // Orders by position, then by field id. The stable sort keeps scan order for full ties.
        std::stable_sort(cols.begin(), cols.end(), [](const Column& a, const Column& b) {
            return a.position != b.position ? a.position < b.position : a.fieldId < b.fieldId;
        });
        // The relation's current format. Without it every column keeps an unplaced Desc and reads
        // as Unsupported.
        const auto fmt = formats.find({r.id, r.format});
        std::vector<Desc> descs;
        for (auto& c : cols) {
            auto d = domains.find(c.domain);
            if (d != domains.end()) {
                const Domain& dom = d->second;
                c.fieldType = dom.type;
                c.subType = dom.subType;
                c.length = dom.length;
                c.scale = dom.scale;
                c.precision = dom.precision;
                c.charset = dom.charset;
                c.charLength = dom.charLength;
                c.segmentLength = dom.segment;
                // NOT NULL holds when either the column or its domain says so.
                c.notNull = c.notNull || dom.notNull;
                c.computed = dom.computed;
                c.computedSource = dom.computedSource;
                c.array = dom.array;
            }
            Desc desc;
            // A column's descriptor is the one at its field id in the current format.
            if (fmt != formats.end() && c.fieldId >= 0 && static_cast<std::size_t>(c.fieldId) < fmt->second.fields.size())
                desc = fmt->second.fields[static_cast<std::size_t>(c.fieldId)];
            // Computed and array columns get no stored place, so Cursor::next leaves them NULL.
            if (c.computed || c.array) desc.offset = 0;
            c.physical = desc.offset ? physicalOf(desc.dtype) : Physical::Unsupported;
            // physicalLength excludes a VARYING's count: a length of 12 gives 10. An unplaced Desc
            // gives 0.
            c.physicalLength = desc.dtype == kVarying ? (desc.length >= 2 ? desc.length - 2u : 0u) : desc.length;
            c.physicalScale = desc.scale;
            descs.push_back(desc);
        }
        t.columns = std::move(cols);
        // Built in the same order as t.columns. Cursor::next indexes both by the same position.
        currentDescs[r.id] = std::move(descs);
        tables.push_back(std::move(t));
    }

    std::map<std::string, std::vector<std::pair<int, std::string>>> segments;
    scan(kRelSegments, "RDB$INDEX_SEGMENTS", false, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
        SysRow row(*this, kRelSegments, data, formatNo, page);
        // Segments are gathered by index name, with their position, before the index rows are
        // read.
        segments[row.text("RDB$INDEX_NAME")].emplace_back(static_cast<int>(row.number("RDB$FIELD_POSITION").value_or(0)),
                                                          row.text("RDB$FIELD_NAME"));
    });
    scan(kRelIndices, "RDB$INDICES", false, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
        SysRow row(*this, kRelIndices, data, formatNo, page);
        Index ix;
        ix.name = row.text("RDB$INDEX_NAME");
        ix.table = row.text("RDB$RELATION_NAME");
        auto r = relations.find(ix.table);
        // Only indexes on user tables are kept.
        if (r == relations.end() || !r->second.user) return;
        ix.unique = row.number("RDB$UNIQUE_FLAG").value_or(0) == 1;
        ix.descending = row.number("RDB$INDEX_TYPE").value_or(0) == 1;
        ix.active = row.number("RDB$INDEX_INACTIVE").value_or(0) == 0;
        ix.expression = row.present("RDB$EXPRESSION_BLR");
        // A copy sorted by (position, field name). An expression index usually has no segments, so
        // its column list stays empty.
        auto segs = segments[ix.name];
        std::sort(segs.begin(), segs.end());
        for (auto& s : segs) ix.columns.push_back(s.second);
        indexes.push_back(std::move(ix));
    });
    // Indexes are returned sorted by name, whatever their scan order.
    std::sort(indexes.begin(), indexes.end(), [](const Index& a, const Index& b) { return a.name < b.name; });
}

// ---------------------------------------------------------------------------------------------------------------

Database::Database(const std::string& path) : impl_(std::make_unique<Impl>(path)) {
    // Every later step runs on this Impl: alignment, system layouts, page lists, formats, catalog.
    Impl& d = *impl_;
    // Databases of 10.x kept the engine's in-memory alignment: 4 bytes on the 32-bit builds that wrote them.
    d.maxAlign = d.info().odsMajor >= 11 ? 8 : 4;
    // The layouts must exist before readPages, which reads RDB$PAGES rows through them. Its fields
    // (4,2,4,2 bytes) land at the same offsets under alignment 4 or 8, so a later switch does not
    // change what was read.
    d.buildSystemFormats();
    d.readPages();
    if (d.info().odsMajor < 11) {
        // A 64-bit engine aligned to 8: the first catalog row tells which layout the file has.
        bool matches = true, seen = false;
        d.scan(kRelRelations, "RDB$RELATIONS", true, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t) {
            // Only the first visible row of format 0 is compared. A size other than the 4-byte
            // layout's length switches to 8 and rebuilds the layouts.
            if (seen || formatNo != 0) return;
            seen = true;
            matches = data.size() == d.systemFormats[kRelRelations].length;
        });
        if (!matches) {
            d.maxAlign = 8;
            d.buildSystemFormats();
        }
    }
    // readFormats needs the transaction inventory and pointer pages that readPages loaded.
    // readCatalog needs the formats.
    d.readFormats();
    d.readCatalog();
}

Database::~Database() = default;

const FileInfo& Database::info() const { return impl_->info(); }
const std::string& Database::path() const { return impl_->storage.path(); }
const std::vector<Table>& Database::tables() const { return impl_->tables; }
const std::vector<Index>& Database::indexes() const { return impl_->indexes; }
const std::vector<std::string>& Database::notes() const { return impl_->notes; }

// Linear search by exact name. Returns nullptr when no table has that name.
const Table* Database::table(const std::string& name) const {
    for (const auto& t : impl_->tables)
        if (t.name == name) return &t;
    return nullptr;
}

// Scanned on each call, not cached. Values come from the generator pages as they stand.
std::vector<Generator> Database::generators() {
    Impl& d = *impl_;
    std::vector<Generator> out;
    d.scan(kRelGenerators, "RDB$GENERATORS", false, [&](const std::vector<unsigned char>& data, unsigned formatNo, std::uint32_t page) {
        SysRow row(d, kRelGenerators, data, formatNo, page);
        // System generators are left out.
        if (row.number("RDB$SYSTEM_FLAG").value_or(0) != 0) return;
        Generator g;
        g.name = row.text("RDB$GENERATOR_NAME");
        g.id = static_cast<int>(row.number("RDB$GENERATOR_ID").value_or(0));
        out.push_back(std::move(g));
    });
    // Sequence id / perPage picks the page, and id % perPage the 8-byte slot: with a perPage of
    // 100, id 250 is page 2, slot 50.
    const unsigned perPage = d.storage.generatorsPerPage();
    for (auto& g : out) {
        const auto sequence = static_cast<std::size_t>(g.id) / perPage;
        // Negative ids and ids past the known pages keep the Generator's default value.
        if (g.id < 0 || sequence >= d.generatorPages.size()) continue;  // never given a value
        const unsigned char* p = d.storage.page(d.generatorPages[sequence], detail::kGeneratorPage);
        g.value = s64(p + d.storage.generatorValuesOffset() + 8 * (static_cast<std::size_t>(g.id) % perPage));
    }
    // Returned sorted by name.
    std::sort(out.begin(), out.end(), [](const Generator& a, const Generator& b) { return a.name < b.name; });
    return out;
}

// ---------------------------------------------------------------------------------------------------------------

struct Cursor::State {
    Database::Impl* db = nullptr;
    const Table* table = nullptr;
    // The table's current descriptors, one per column in Table::columns order.
    const std::vector<Desc>* current = nullptr;
    // A copy of the relation's pointer pages, walked in sequence order.
    std::vector<std::uint32_t> pointerPages;
    std::size_t pp = 0;               // index into pointerPages
    std::vector<std::uint32_t> slots;  // data pages of the current pointer page
    std::size_t slot = 0;
    std::uint32_t sequenceBase = 0;   // data page sequence of slot 0
    // line is the next line to try on the open data page, and lines is its count.
    unsigned line = 0, lines = 0;
    // True while slots[slot] is the open data page.
    bool onPage = false;
    // The number of the row last returned by next.
    std::uint64_t number = 0;
    // Reused for every record, so a row's cells must be filled before the next visible call.
    std::vector<unsigned char> data;
};

Cursor::Cursor(std::unique_ptr<State> state) : state_(std::move(state)) {}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor::~Cursor() = default;

std::uint64_t Cursor::recordNumber() const { return state_->number; }

bool Cursor::next(std::vector<Cell>& row) {
    State& s = *state_;
    Database::Impl& d = *s.db;
    const auto relation = static_cast<std::uint16_t>(s.table->relationId);
    for (;;) {
        // The row loop for the open page. Lines that are not visible to a committed transaction
        // are skipped.
        if (s.onPage && s.line < s.lines) {
            const unsigned line = s.line++;
            const std::uint32_t dp = s.slots[s.slot];
            unsigned formatNo = 0;
            if (!d.visible(Slot{dp, static_cast<std::uint16_t>(line)}, s.table->name, s.data, formatNo, false)) continue;
            // The record's own format, which may be older than the table's current one.
            const Format& f = d.format(relation, formatNo, dp);
            if (s.data.size() < f.length)
                d.damaged(dp, s.table->name + " tablosunun " + std::to_string(line) +
                                  ". satırındaki kaydın uzunluğu biçimiyle uyuşmuyor");
            // The current format holds the defaults for columns added after older records were
            // written.
            const Format& cur = d.format(relation, static_cast<unsigned>(s.table->format), dp);
            // row gets one cell per column. Every cell is reset, so nothing carries over from the
            // previous row.
            row.resize(s.table->columns.size());
            for (std::size_t i = 0; i < s.table->columns.size(); ++i) {
                const Column& col = s.table->columns[i];
                const Desc& want = (*s.current)[i];
                Cell& out = row[i];
                out = Cell{};
                // Columns with no stored place or no field id stay NULL.
                if (!want.offset || col.fieldId < 0) continue;
                const auto id = static_cast<std::size_t>(col.fieldId);
                // The record's format has no place for this field. The current format's default is
                // converted to the current type, or the cell stays NULL.
                if (id >= f.fields.size() || !f.fields[id].offset) {
                    // A column added after this row was written: its default when it was added with one.
                    auto def = cur.defaults.find(static_cast<unsigned>(id));
                    if (def != cur.defaults.end()) {
                        if (auto c = convert(def->second.second, def->second.first, want)) out = *c;
                    }
                    continue;
                }
                // The record's null bitmap is indexed by field id, as in SysRow::get.
                if (s.data[id >> 3] & (1u << (id & 7))) continue;  // NULL
                const Desc& have = f.fields[id];
                Cell c = d.field(have, s.data, dp);
                // Values whose type, scale and length all match are taken as read. Others go
                // through convert, and a pair convert refuses throws.
                if (have.dtype == want.dtype && have.scale == want.scale && have.length == want.length) {
                    out = std::move(c);
                } else if (auto conv = convert(c, have, want)) {
                    out = std::move(*conv);
                } else {
                    throw Error(d.storage.path() + " veritabanında " + s.table->name + " tablosunun " + col.name +
                                " sütununun türü değiştirilmiş; eski türdeki değerler okunamıyor.");
                }
            }
            s.number = static_cast<std::uint64_t>(s.sequenceBase + s.slot) * d.storage.maxRecordsPerDataPage() + line;
            return true;
        }
        // The next data page, from the next pointer page when this one is done.
        if (s.onPage) {
            // Leaves the exhausted page and moves to the next slot.
            s.onPage = false;
            ++s.slot;
        }
        // Loads pointer pages until one has a slot left. Pointer pages with a count of 0 are
        // passed over.
        while (s.slot >= s.slots.size()) {
            if (s.pp >= s.pointerPages.size()) return false;
            const std::uint32_t ppNo = s.pointerPages[s.pp];
            const unsigned char* p = d.storage.page(ppNo, detail::kPointerPage);
            if (u16(p + 26) != relation) d.damaged(ppNo, "işaretçi sayfası başka bir tabloya ait");
            const unsigned count = u16(p + 24);
            if (32 + 4u * count > d.storage.pageSize()) d.damaged(ppNo, "işaretçi sayfasının sayısı sayfayı aşıyor");
            s.slots.assign(count, 0);
            for (unsigned i = 0; i < count; ++i) s.slots[i] = u32(p + 32 + 4 * i);
            // The base comes from the pointer page's index in the list, not from the slots seen so
            // far.
            s.sequenceBase = static_cast<std::uint32_t>(s.pp) * d.storage.dataPagesPerPointerPage();
            s.slot = 0;
            ++s.pp;
        }
        const std::uint32_t dp = s.slots[s.slot];
        // Empty slots are skipped, but they still count in record numbers.
        if (!dp) {
            ++s.slot;
            continue;
        }
        const unsigned char* p = d.storage.page(dp, detail::kDataPage);
        if (u16(p + 20) != relation) d.damaged(dp, "veri sayfası başka bir tabloya ait");
        // Opens the data page. Its lines are read on the next turn of the loop.
        s.lines = u16(p + 22);
        s.line = 0;
        s.onPage = true;
    }
}

// The cursor points into this Database and into table, so both must outlive it.
Cursor Database::rows(const Table& table) {
    auto s = std::make_unique<Cursor::State>();
    s->db = impl_.get();
    s->table = &table;
    // at() throws for a relation readCatalog built no table for.
    s->current = &impl_->currentDescs.at(table.relationId);
    auto it = impl_->pointerPages.find(static_cast<std::uint16_t>(table.relationId));
    if (it != impl_->pointerPages.end()) s->pointerPages = it->second;
    // Resolves the current format now, so a missing one reports damage before the first row.
    impl_->format(static_cast<std::uint16_t>(table.relationId), static_cast<unsigned>(table.format), 0);
    return Cursor(std::move(s));
}

std::uint64_t Database::count(const Table& table) {
    std::uint64_t n = 0;
    // needData false counts rows without reading their data, using the same visibility as
    // Cursor::next.
    impl_->scan(static_cast<std::uint16_t>(table.relationId), table.name, false,
                [&](const std::vector<unsigned char>&, unsigned, std::uint32_t) { ++n; }, false);
    return n;
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// Days from 1858-11-17 (the engine's day zero) to a civil date.
Date civil(std::int64_t days) {
    // Howard Hinnant's algorithm, from the engine's day zero moved to 1970-01-01.
    std::int64_t z = days - 40587 + 719468;
    // Floor division, so days before the shifted zero fall in the right 400-year era.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March: doy 306 gives mp = 1532/153 = 10, which is January, day 1.
    // The year is bumped because January and February close the March-based year.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return Date{y, m, d};
}

// t counts units of 1/10000 second: 451230005 gives fraction 5, 3 s, 32 min, 12 h. Hours are not
// wrapped at 24.
Time clock(std::int64_t t) {
    Time out;
    out.fraction = static_cast<int>(t % 10000);
    t /= 10000;
    out.second = static_cast<int>(t % 60);
    t /= 60;
    out.minute = static_cast<int>(t % 60);
    out.hour = static_cast<int>(t / 60);
    return out;
}

}  // namespace

Value toValue(const Column& column, const Cell& cell) {
    if (cell.null) return kNull;
    switch (column.physical) {
        // CHAR loses its trailing blank padding. VARCHAR and blob bytes are returned as stored.
        case Physical::Char: return trimRight(cell.bytes);
        case Physical::Varchar:
        case Physical::Blob: return cell.bytes;
        case Physical::SmallInt:
        case Physical::Integer:
        case Physical::BigInt:
            // Scaled integers become doubles: 1234 at scale -2 gives 12.34. A positive scale is
            // not applied.
            if (column.physicalScale < 0)
                return static_cast<double>(cell.integer) / std::pow(10.0, -column.physicalScale);
            return cell.integer;
        case Physical::Float:
        case Physical::Double: return cell.real;
        case Physical::Date: return civil(cell.integer);
        case Physical::Time: return clock(cell.integer);
        case Physical::Timestamp: return Timestamp{civil(cell.integer), clock(cell.time)};
        // Booleans are returned as the integer 0 or 1 that field() stored.
        case Physical::Boolean: return cell.integer;
        case Physical::Unsupported: return kNull;
    }
    // Reached only for a Physical value outside the listed ones.
    return kNull;
}

}  // namespace db::gdb
