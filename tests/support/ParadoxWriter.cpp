/*
 * Builds a .DB table and, when any field has a memo or blob type, its .MB memo file entirely in
 * memory, then writes both out. field() and row() only check and collect definitions and values.
 * write() encodes each row into a fixed-size record and sends memo data longer than its in-record
 * leader to a MemoFile. It then assembles the header and chains the records into data blocks.
 * Field values are stored big-endian with the sign flipped, so their bytes compare in numeric
 * order, and Alpha and Memo text is converted from Windows-1254 only for a DOS code page.
 */
#include "ParadoxWriter.h"

#include <iconv.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "db/Codepage.h"
#include "db/FileSystem.h"

namespace testsupport {

using db::paradox::FieldType;

namespace {

// Every .MB block, header and data alike, is 4096 bytes; a large memo takes a whole number of
// them.
constexpr std::size_t kMemoBlock = 4096;
// Slot-table entries per shared block; addShared hands them out from 63 down to 0, then opens a
// new block.
constexpr std::size_t kSlots = 64;
constexpr std::size_t kSharedData = 0x150;  // first data byte of a shared block, after header and slot table
constexpr std::size_t kSharedLimit = 2048;  // larger memos get a block of their own

// Every check in this file fails through here, so callers always get std::invalid_argument with
// the writer's prefix.
[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument("ParadoxWriter: " + what); }

// Little-endian writers for the header and memo structures; the caller must have sized b to hold
// at + 2 (or at + 4) bytes.
void put16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
// Writes the low n bytes of v, most significant first: n = 2, v = 0x8005 gives 80 05.
void putBe(unsigned char* p, std::uint64_t v, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) p[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
}
void putDouble(unsigned char* p, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits = (bits & 0x8000000000000000ULL) ? ~bits : (bits | 0x8000000000000000ULL);
    putBe(p, bits, 8);
}

// Windows-1254 bytes as a Turkish program stored them through the old database engine: translated into the
// table's code page when that is a DOS one (a character the code page lacks is the test's mistake), as they
// are in a table of a Windows code page or of none.
std::string fromCp1254(const std::string& s, int codePage) {
    // Under a non-DOS code page, and for an empty string, the bytes are returned untouched.
    if (!db::codepage::isOem(codePage) || s.empty()) return s;
    std::string to = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open(to.c_str(), "CP1254");
    if (cd == reinterpret_cast<iconv_t>(-1)) bad("unknown code page " + std::to_string(codePage));
    // Four output bytes per input byte leaves room for any multibyte target; the unused tail is
    // cut off afterwards.
    std::string out(s.size() * 4, '\0');
    char* in = const_cast<char*>(s.data());
    size_t inLeft = s.size(), outLeft = out.size();
    char* dst = out.data();
    // A character the target lacks makes iconv fail, which throws rather than dropping the
    // character.
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) bad("text not representable in code page " + std::to_string(codePage));
    out.resize(out.size() - outLeft);
    return out;
}

// Accepts either numeric alternative; anything else, NULL included, throws.
double number(const db::Value& v, const std::string& field) {
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    bad("field " + field + " wants a number");
}

std::int64_t integer(const db::Value& v, const std::string& field) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
    // A double is accepted only without a fraction: 3.0 gives 3, while 3.5 throws.
    if (auto* d = std::get_if<double>(&v); d && std::floor(*d) == *d) return static_cast<std::int64_t>(*d);
    bad("field " + field + " wants a whole number");
}

const std::string& text(const db::Value& v, const std::string& field) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    bad("field " + field + " wants a string");
}

// Any field of these types makes write() produce a .MB, even when no memo is stored in it.
bool isBlob(FieldType t) {
    return t == FieldType::Memo || t == FieldType::Blob || t == FieldType::FormattedMemo || t == FieldType::Ole ||
           t == FieldType::Graphic;
}

// The .MB being built: block 0 is its header, then shared and single-memo blocks in the order they fill.
class MemoFile {
public:
    // Block 0 is made up front as the header block (type 0, a 16-bit 1 at offset 1), so a .MB
    // without memos is 4096 bytes long.
    MemoFile() : bytes_(kMemoBlock, '\0') {
        bytes_[0] = 0;  // header block
        put16(bytes_, 1, 1);
    }
    bool used() const { return bytes_.size() > kMemoBlock; }
    const std::string& bytes() const { return bytes_; }

    // Stores a memo and returns the record's reference: block offset with the slot in the low byte.
    std::uint32_t add(const std::string& data) {
        if (data.size() <= kSharedLimit) return addShared(data);
        const std::size_t chunks = (9 + data.size() + kMemoBlock - 1) / kMemoBlock;
        const std::size_t at = bytes_.size();
        bytes_.resize(at + chunks * kMemoBlock, '\0');
        bytes_[at] = 2;
        put16(bytes_, at + 1, static_cast<std::uint32_t>(chunks));
        put32(bytes_, at + 3, static_cast<std::uint32_t>(data.size()));
        put16(bytes_, at + 7, 1);
        std::memcpy(bytes_.data() + at + 9, data.data(), data.size());
        return static_cast<std::uint32_t>(at) | 0xFF;
    }

private:
    // Each memo takes its size rounded up to 16 bytes, from byte 0x150 of the current shared
    // block. A 20-byte memo takes 32 bytes, so the first lands at 0x150 and the next at 0x170.
    std::uint32_t addShared(const std::string& data) {
        const std::size_t room = (data.size() + 15) / 16 * 16;
        // A new shared block is opened when none exists yet, when all 64 slots are used, or when
        // the memo would run past the block end.
        if (shared_ == 0 || nextSlot_ < 0 || sharedFill_ + room > kMemoBlock) {
            shared_ = bytes_.size();
            bytes_.resize(shared_ + kMemoBlock, '\0');
            bytes_[shared_] = 3;
            put16(bytes_, shared_ + 1, 1);
            sharedFill_ = kSharedData;
            nextSlot_ = kSlots - 1;  // Paradox hands the slots out from the last one down
        }
        const std::size_t slot = static_cast<std::size_t>(nextSlot_--);
        // Five-byte slot entries start at byte 12. Each holds the start and the length in 16-byte
        // units, a 16-bit 1, and the bytes used in the last unit; the 20-byte memo at 0x150 gives
        // 0x15, 2, 1, 4.
        const std::size_t entry = shared_ + 12 + slot * 5;
        bytes_[entry] = static_cast<char>(sharedFill_ / 16);
        bytes_[entry + 1] = static_cast<char>(room / 16);
        put16(bytes_, entry + 2, 1);
        bytes_[entry + 4] = static_cast<char>(data.size() % 16);
        std::memcpy(bytes_.data() + shared_ + sharedFill_, data.data(), data.size());
        sharedFill_ += room;
        return static_cast<std::uint32_t>(shared_) | static_cast<std::uint32_t>(slot);
    }

    std::string bytes_;
    // shared_ is the offset of the block now filling, and 0 before the first one, since block 0 is
    // the header; sharedFill_ is its next free byte.
    std::size_t shared_ = 0, sharedFill_ = 0;
    int nextSlot_ = -1;
};

// Truncates an existing file; a failed open or write leaves the stream failed and throws.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("ParadoxWriter: cannot write " + path);
}

}  // namespace

// Normalises the size argument by type. Zero picks a default, and fixed-size types overwrite it.
// For Bcd it is the digits after the point, while the record always takes 17 bytes. field("A",
// Memo) gets size 20: a 10-byte leader plus a 10-byte reference.
ParadoxWriter& ParadoxWriter::field(std::string name, FieldType type, int size) {
    if (name.empty()) bad("a field needs a name");
    if (fields_.size() == 255) bad("at most 255 fields");
    FieldDef f{std::move(name), type, size, 0};
    switch (type) {
        case FieldType::Alpha:
            if (f.size == 0) f.size = 20;
            if (f.size < 1 || f.size > 255) bad("alpha size 1..255");
            break;
        case FieldType::Bytes:
            if (f.size < 1 || f.size > 255) bad("bytes size 1..255");
            break;
        case FieldType::Memo: case FieldType::Blob: case FieldType::FormattedMemo: case FieldType::Ole:
        case FieldType::Graphic:
            if (f.size == 0) f.size = type == FieldType::Memo ? 20 : 10;
            if (f.size < 10 || f.size > 240) bad("memo size 10..240");
            break;
        case FieldType::Bcd:
            f.precision = size == 0 ? 2 : size;
            if (f.precision < 0 || f.precision > 32) bad("BCD digits 0..32");
            f.size = 17;
            break;
        case FieldType::Short: f.size = 2; break;
        case FieldType::Logical: f.size = 1; break;
        case FieldType::Date: case FieldType::Long: case FieldType::Time: case FieldType::AutoInc: f.size = 4; break;
        case FieldType::Money: case FieldType::Number: case FieldType::Timestamp: f.size = 8; break;
    }
    fields_.push_back(std::move(f));
    return *this;
}

// Pads the row with default-constructed values up to the number of fields defined at this call.
ParadoxWriter& ParadoxWriter::row(std::vector<db::Value> values) {
    if (values.size() > fields_.size()) bad("a row with more values than fields");
    values.resize(fields_.size());
    rows_.push_back(std::move(values));
    return *this;
}

ParadoxWriter& ParadoxWriter::fileVersion(int v) {
    if (v < 3 || v > 12) bad("file version 3..12");
    version_ = v;
    return *this;
}

ParadoxWriter& ParadoxWriter::blockSizeKb(int kb) {
    if (kb < 1 || kb > 32) bad("block size 1..32 KB");
    blockKb_ = kb;
    return *this;
}

// Not checked here; write() applies it only when it is positive and below the number that fits.
ParadoxWriter& ParadoxWriter::recordsPerBlock(int n) {
    perBlock_ = n;
    return *this;
}

ParadoxWriter& ParadoxWriter::indexed(bool on) {
    indexed_ = on;
    return *this;
}

std::string ParadoxWriter::write(const std::string& folder, const std::string& fileName, int codePage) const {
    if (fields_.empty()) bad("a table needs fields");
    const std::size_t nf = fields_.size();
    std::size_t recordSize = 0;
    for (const auto& f : fields_) recordSize += static_cast<std::size_t>(f.size);
    const std::size_t blockSize = static_cast<std::size_t>(blockKb_) * 1024;
    // A block holds a 6-byte header, then whole records. With 2 KB blocks and 40-byte records,
    // (2048 - 6) / 40 = 51 records fit.
    if (recordSize + 6 > blockSize || recordSize > 0xFFFF) bad("records do not fit in a block");
    std::size_t perBlock = (blockSize - 6) / recordSize;
    if (perBlock_ > 0 && static_cast<std::size_t>(perBlock_) < perBlock) perBlock = static_cast<std::size_t>(perBlock_);
    const int cp = version_ <= 4 ? 0 : codePage;  // the short header has no code page; read as the default

    // Records, with the memos that do not fit their leader going to the .MB.
    MemoFile mb;
    std::vector<std::string> records;
    // Highest autoincrement value so far; it ends up in the header.
    std::int64_t autoInc = 0;
    for (const auto& values : rows_) {
        std::string rec(recordSize, '\0');
        auto* base = reinterpret_cast<unsigned char*>(rec.data());
        std::size_t off = 0;
        for (std::size_t i = 0; i < nf; ++i) {
            const FieldDef& f = fields_[i];
            const db::Value& v = values[i];
            unsigned char* p = base + off;
            off += static_cast<std::size_t>(f.size);
            // Handled before the NULL check, because a NULL here takes the next number: the values
            // NULL, 7, NULL give 1, 7, 8.
            if (f.type == FieldType::AutoInc) {
                std::int64_t n = db::isNull(v) ? autoInc + 1 : integer(v, f.name);
                autoInc = std::max(autoInc, n);
                putBe(p, static_cast<std::uint32_t>(n) ^ 0x80000000u, 4);
                continue;
            }
            // A NULL leaves the field all zero bytes.
            if (db::isNull(v)) continue;
            switch (f.type) {
                case FieldType::Alpha: {
                    std::string s = fromCp1254(text(v, f.name), cp);
                    if (s.size() > static_cast<std::size_t>(f.size)) bad("text longer than field " + f.name);
                    std::memcpy(p, s.data(), s.size());
                    break;
                }
                case FieldType::Bytes: {
                    const std::string& s = text(v, f.name);
                    if (s.size() > static_cast<std::size_t>(f.size)) bad("bytes longer than field " + f.name);
                    std::memcpy(p, s.data(), s.size());
                    break;
                }
                case FieldType::Memo: case FieldType::Blob: case FieldType::FormattedMemo: case FieldType::Ole:
                case FieldType::Graphic: {
                    std::string s = f.type == FieldType::Memo ? fromCp1254(text(v, f.name), cp) : text(v, f.name);
                    // An empty string is stored the same way as NULL.
                    if (s.empty()) break;
                    if (f.type == FieldType::Graphic || f.type == FieldType::Ole) {
                        // Eight bytes of header before the data, counted in the length: a zero word, the size.
                        std::string prefix(8, '\0');
                        put32(prefix, 4, static_cast<std::uint32_t>(s.size()));
                        s = prefix + s;
                    }
                    // The last 10 bytes of the field are the reference and the rest is the leader,
                    // which holds the start of the data. Data that fits the leader gets location 0
                    // and stays out of the .MB. Longer data goes to the .MB whole: with size 20, a
                    // 15-byte memo puts 10 bytes in the leader and all 15 in the .MB.
                    const std::size_t leader = static_cast<std::size_t>(f.size) - 10;
                    std::memcpy(p, s.data(), std::min(leader, s.size()));
                    std::uint32_t where = s.size() > leader ? mb.add(s) : 0;
                    // The reference holds a 32-bit .MB location, a 32-bit length, and a 16-bit 1
                    // when the data is in the .MB.
                    std::string ref(10, '\0');
                    put32(ref, 0, where);
                    put32(ref, 4, static_cast<std::uint32_t>(s.size()));
                    put16(ref, 8, where ? 1 : 0);
                    std::memcpy(p + leader, ref.data(), 10);
                    break;
                }
                case FieldType::Short:
                    // The value is truncated to the field width, then its sign bit is flipped: -1
                    // becomes 7F FF and 1 becomes 80 01.
                    putBe(p, static_cast<std::uint16_t>(integer(v, f.name)) ^ 0x8000u, 2);
                    break;
                case FieldType::Long:
                    putBe(p, static_cast<std::uint32_t>(integer(v, f.name)) ^ 0x80000000u, 4);
                    break;
                case FieldType::Money: case FieldType::Number:
                    putDouble(p, number(v, f.name));
                    break;
                // Only the exact string "T" is true. Storing 0x80 or 0x81 keeps a false value
                // distinct from the all-zero NULL.
                case FieldType::Logical: {
                    bool on;
                    if (auto* s = std::get_if<std::string>(&v)) on = *s == "T";
                    else on = number(v, f.name) != 0;
                    p[0] = on ? 0x81 : 0x80;
                    break;
                }
                case FieldType::Date: {
                    auto* d = std::get_if<db::Date>(&v);
                    if (!d) bad("field " + f.name + " wants a db::Date");
                    putBe(p, static_cast<std::uint32_t>(db::toDayNumber(*d)) ^ 0x80000000u, 4);
                    break;
                }
                case FieldType::Time: {
                    auto* t = std::get_if<db::Time>(&v);
                    if (!t) bad("field " + f.name + " wants a db::Time");
                    // Milliseconds since midnight. Dividing fraction by 10 treats it as
                    // ten-thousandths of a second, so 12:00:00 with fraction 5000 gives 43200500.
                    std::uint32_t ms = static_cast<std::uint32_t>(((t->hour * 60 + t->minute) * 60 + t->second) * 1000 +
                                                                  t->fraction / 10);
                    putBe(p, ms ^ 0x80000000u, 4);
                    break;
                }
                case FieldType::Timestamp: {
                    auto* ts = std::get_if<db::Timestamp>(&v);
                    if (!ts) bad("field " + f.name + " wants a db::Timestamp");
                    // Milliseconds counted from day zero of db::toDayNumber, stored as a
                    // byte-sortable double.
                    double ms = static_cast<double>(db::toDayNumber(ts->date)) * 86400000.0 +
                                ((ts->time.hour * 60 + ts->time.minute) * 60 + ts->time.second) * 1000.0 +
                                ts->time.fraction / 10.0;
                    putDouble(p, ms);
                    break;
                }
                case FieldType::Bcd: {
                    double d = number(v, f.name);
                    // The absolute value is scaled by 10^precision and rounded half up: 12.25 with
                    // precision 1 gives 123.
                    long double scaled = std::floor(std::fabs(static_cast<long double>(d)) *
                                                        std::pow(10.0L, f.precision) + 0.5L);
                    unsigned char b[17] = {};
                    // Byte 0 holds 0x80 plus the precision. Bytes 1..16 hold 32 digits, two per
                    // byte, high nibble first, with k = 31 the least significant, so 123 ends in
                    // the bytes 01 23.
                    b[0] = static_cast<unsigned char>(0x80 | f.precision);
                    for (int k = 31; k >= 0; --k) {  // 32 digits, least significant last
                        int digit = static_cast<int>(std::fmod(scaled, 10.0L));
                        scaled = std::floor(scaled / 10.0L);
                        b[1 + k / 2] |= static_cast<unsigned char>(k % 2 ? digit : digit << 4);
                    }
                    // For a negative value all 17 bytes are inverted, the precision byte included.
                    if (d < 0)
                        for (auto& c : b) c = static_cast<unsigned char>(~c);
                    std::memcpy(p, b, 17);
                    break;
                }
                case FieldType::AutoInc:
                    break;
            }
        }
        records.push_back(std::move(rec));
    }

    // Rounds up, so a table without rows has no blocks and its file is the header alone.
    const std::size_t blocks = (records.size() + perBlock - 1) / perBlock;
    if (blocks > 0xFFFF) bad("too many blocks");

    // Header: fixed part, field info, pointer areas, table name, field names, field numbers, sort order.
    const bool shortHeader = version_ <= 4;
    // The short header of versions 3 and 4 puts the field info at 0x58. The longer one puts it at
    // 0x78, after the extra fields set below. Version 12 widens the table-name area to 261 bytes.
    const std::size_t infoStart = shortHeader ? 0x58 : 0x78;
    const std::size_t nameArea = version_ >= 12 ? 261 : 79;
    std::string names;
    for (const auto& f : fields_) names += fromCp1254(f.name, cp) + '\0';
    // Sums the header parts in the order they are written: the fixed part, 2 info bytes per field,
    // a zeroed area of 4 + 4 per field, the name area, the field names, 2-byte field numbers and 6
    // bytes for the sort-order text. For version 12 with fields A and B this is 120 + 4 + 12 + 261
    // + 4 + 4 + 6 = 411, rounded up to 2048.
    std::size_t needed = infoStart + 2 * nf + 4 + 4 * nf + nameArea + names.size() + 2 * nf + 6;
    const std::size_t headerSize = (needed + 0x7FF) / 0x800 * 0x800;
    std::string hdr(headerSize, '\0');
    put16(hdr, 0x00, static_cast<std::uint32_t>(recordSize));
    put16(hdr, 0x02, static_cast<std::uint32_t>(headerSize));
    // File type: 0 when indexed, 2 otherwise.
    hdr[0x04] = indexed_ ? 0 : 2;
    hdr[0x05] = static_cast<char>(blockKb_);
    put32(hdr, 0x06, static_cast<std::uint32_t>(records.size()));
    put16(hdr, 0x0A, static_cast<std::uint32_t>(blocks));
    put16(hdr, 0x0C, static_cast<std::uint32_t>(blocks));
    put16(hdr, 0x0E, 1);  // an empty table is its header alone, its first block still named 1, as Paradox leaves it
    put16(hdr, 0x10, static_cast<std::uint32_t>(blocks));
    put16(hdr, 0x21, static_cast<std::uint32_t>(nf));
    put32(hdr, 0x25, shortHeader ? 0 : 0xFF00FF00u);
    hdr[0x39] = static_cast<char>(version_);
    put16(hdr, 0x3A, static_cast<std::uint32_t>(blocks));
    hdr[0x3E] = 0x1F;
    hdr[0x3F] = 0x0F;
    put32(hdr, 0x49, static_cast<std::uint32_t>(autoInc));
    hdr[0x56] = 0x20;
    if (!shortHeader) {
        put16(hdr, 0x58, 0x0100u | static_cast<std::uint32_t>(version_));
        put16(hdr, 0x5A, 0x0100u | static_cast<std::uint32_t>(version_));
        put16(hdr, 0x64, static_cast<std::uint32_t>(nf + 1));
        put16(hdr, 0x68, static_cast<std::uint32_t>(nf));
        // Only the long header records the code page; the short one leaves it out, matching the
        // unconverted text.
        put16(hdr, 0x6A, static_cast<std::uint32_t>(codePage));
        hdr[0x6C] = 1;
        hdr[0x6D] = 1;
    }
    std::size_t p = infoStart;
    for (const auto& f : fields_) {
        hdr[p++] = static_cast<char>(f.type);
        // Bcd keeps its digit count in the size byte, since its 17 bytes follow from the type.
        hdr[p++] = static_cast<char>(f.type == FieldType::Bcd ? f.precision : f.size);
    }
    // Skips the zeroed area counted into needed.
    p += 4 + 4 * nf;
    // Cut to leave at least one zero byte at the end of the name area.
    std::string table = fileName.substr(0, nameArea - 1);
    std::memcpy(hdr.data() + p, table.data(), table.size());
    p += nameArea;
    std::memcpy(hdr.data() + p, names.data(), names.size());
    p += names.size();
    for (std::size_t i = 0; i < nf; ++i, p += 2) put16(hdr, p, static_cast<std::uint32_t>(i + 1));
    // Fills the last 6 reserved bytes; the zeroed buffer supplies the terminating zero.
    std::memcpy(hdr.data() + p, "ascii", 5);

    std::string file = hdr;
    // Each block starts with the number of the next block (0 on the last), then b, then the offset
    // of its last record. With 120 records and 51 per block, the blocks hold 51, 51 and 18, and
    // the last one's third word is 17 × recordSize.
    for (std::size_t b = 0; b < blocks; ++b) {
        std::string block(blockSize, '\0');
        const std::size_t first = b * perBlock;
        const std::size_t count = std::min(perBlock, records.size() - first);
        put16(block, 0, b + 1 < blocks ? static_cast<std::uint32_t>(b + 2) : 0);
        put16(block, 2, static_cast<std::uint32_t>(b));
        put16(block, 4, static_cast<std::uint32_t>((count - 1) * recordSize));
        for (std::size_t r = 0; r < count; ++r)
            std::memcpy(block.data() + 6 + r * recordSize, records[first + r].data(), recordSize);
        file += block;
    }

    // The .MB is written whenever a blob-type field exists. Its name replaces the extension after
    // the last dot, or is appended when the name has none.
    const std::string path = db::fsys::join(folder, fileName);
    writeFile(path, file);
    bool hasBlob = false;
    for (const auto& f : fields_) hasBlob = hasBlob || isBlob(f.type);
    if (hasBlob) {
        std::size_t dot = fileName.find_last_of('.');
        std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
        writeFile(db::fsys::join(folder, stem + ".MB"), mb.bytes());
    }
    return path;
}

}  // namespace testsupport
