// The test writer's tables read back through the reader: every field type, memos in the leader, in shared
// and in single .MB blocks, code pages, header layouts of each file version, tables over many blocks.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "FbTestDb.h"
#include "ParadoxWriter.h"
#include "db/Codepage.h"
#include "db/paradox/Dump.h"
#include "db/paradox/Table.h"

namespace {

using db::Value;
using db::paradox::FieldType;
using db::paradox::Table;
using testsupport::ParadoxWriter;
using testsupport::fileBytes;

// Opens the table under the alias "T" in the given folder and walks it from first() until eof(),
// copying value(i) for every field into one row per record. It also checks the header's
// recordCount against the number of records actually walked, so any test that uses it fails if the
// two disagree.
std::vector<std::vector<Value>> readAll(const std::string& folder, const std::string& file) {
    Table t("T", file);
    t.setFolder(folder);
    t.open();
    std::vector<std::vector<Value>> rows;
    for (t.first(); !t.eof(); t.next()) {
        std::vector<Value> row;
        for (std::size_t i = 0; i < t.fields().size(); ++i) row.push_back(t.value(i));
        rows.push_back(std::move(row));
    }
    EXPECT_EQ(static_cast<std::size_t>(t.recordCount()), rows.size());
    return rows;
}

// One single-field table per case. The size is passed to field() as it stands; the fixed-size
// types pass 0 there.
struct TypeCase {
    const char* name;
    FieldType type;
    int size;
    std::vector<Value> values;  // written and expected back as they are
};

// Each case is written as its own one-field table at code page 1254 and read back with readAll.
// Every value, including the null and the extremes such as 32767 and 1e300, must come back equal
// to what was written.
TEST(ParadoxWriter, EveryFieldTypeReadsBack) {
    const std::vector<TypeCase> cases = {
        {"ALPHA", FieldType::Alpha, 12, {std::string("Ankara"), std::string("  blanks  "), std::string(12, 'z'), db::kNull}},
        {"SHORT", FieldType::Short, 0, {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1}, std::int64_t{32767},
                                        std::int64_t{-32767}, db::kNull}},
        {"LONG", FieldType::Long, 0, {std::int64_t{0}, std::int64_t{-2147483647}, std::int64_t{2147483647},
                                      std::int64_t{256}, db::kNull}},
        {"NUM", FieldType::Number, 0, {0.0, 1.0, -1.0, 200.36, -1.387, 1e300, -1e-300, 123456789.125, db::kNull}},
        {"MONEY", FieldType::Money, 0, {0.0, 7320.0, -0.01, 99999999.99, db::kNull}},
        {"BCD", FieldType::Bcd, 2, {0.0, 12.34, -12.34, 1234567890.12, db::kNull}},
        {"LOGIC", FieldType::Logical, 0, {std::int64_t{1}, std::int64_t{0}, db::kNull}},
        {"DATE", FieldType::Date, 0, {db::Date{1, 1, 1}, db::Date{9999, 12, 31}, db::Date{1899, 12, 30},
                                      db::Date{2024, 2, 29}, db::kNull}},
        {"TIME", FieldType::Time, 0, {db::Time{0, 0, 0, 0}, db::Time{23, 59, 59, 9990}, db::Time{10, 30, 0, 0}, db::kNull}},
        {"STAMP", FieldType::Timestamp, 0, {db::Timestamp{{2020, 2, 1}, {1, 0, 1, 0}}, db::Timestamp{{1, 1, 1}, {0, 0, 0, 0}},
                                            db::Timestamp{{9999, 12, 31}, {23, 59, 59, 9990}}, db::kNull}},
        {"AUTO", FieldType::AutoInc, 0, {std::int64_t{1}, std::int64_t{2}, std::int64_t{100}}},
        {"BYTES", FieldType::Bytes, 4, {std::string("\x01\x00\x02\x03", 4), std::string("\xff\xff\xff\xff", 4), db::kNull}},
        {"BLOB", FieldType::Blob, 10, {std::string("\x00\x01binary\x00", 9), std::string(3000, '\xAB'), db::kNull}},
        {"GRAPH", FieldType::Graphic, 20, {std::string("GIF89a"), std::string(700, '\x01'), db::kNull}},
        {"OLE", FieldType::Ole, 10, {std::string("\xD0\xCF\x11\xE0", 4), std::string(5000, '\x02'), db::kNull}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TempDir per case keeps each types.DB apart from the tables of earlier cases.
        testsupport::TempDir dir;
        ParadoxWriter w;
        w.field(c.name, c.type, c.size);
        // One row per value, each holding only that value.
        for (const auto& v : c.values) w.row({v});
        w.write(dir.path(), "types.DB", 1254);
        auto rows = readAll(dir.path(), "types.DB");
        // ASSERT rather than EXPECT, so the loop below never indexes past the rows that were
        // actually read.
        ASSERT_EQ(rows.size(), c.values.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], c.values[i]) << "row " << i;
    }
}

// A record written with no values must read as empty through every accessor: null value, empty
// string, 0.0, false, and no date. After close() the table is inactive, reports eof, and value()
// throws the reader's Error.
TEST(ParadoxWriter, EmptyFieldsFollowTheReadingRules) {
    testsupport::TempDir dir;
    ParadoxWriter w;
    w.field("A", FieldType::Alpha, 5).field("M", FieldType::Memo, 20).field("N", FieldType::Number)
        .field("S", FieldType::Short).field("I", FieldType::Long).field("C", FieldType::Money)
        .field("L", FieldType::Logical).field("D", FieldType::Date).field("TS", FieldType::Timestamp);
    // An empty value list leaves every field of the record empty.
    w.row({});
    w.write(dir.path(), "ayar.DB", 857);
    // The file is written as ayar.DB and opened as AYAR.DB, so the reader must find it whatever
    // the case of the name.
    Table t("Ayar_T", "AYAR.DB");
    t.setFolder(dir.path());
    t.open();
    for (const char* f : {"A", "M", "N", "S", "I", "C", "L", "D", "TS"}) {
        SCOPED_TRACE(f);
        EXPECT_TRUE(db::isNull(t.value(f)));
        EXPECT_EQ(t.asString(f), "");
        EXPECT_EQ(t.asFloat(f), 0.0);
        EXPECT_FALSE(t.asBoolean(f));
        EXPECT_FALSE(t.asDate(f).has_value());
    }
    // Closing is checked last, after the reads above have run on the open table.
    t.close();
    EXPECT_FALSE(t.active());
    EXPECT_TRUE(t.eof());
    EXPECT_THROW(t.value("A"), db::paradox::Error);
}

// AutoInc values left out or given as null take the next counter value, and an explicit value is
// kept. Counting resumes after the explicit value, which gives the keys 1, 2, 10, 11. Trailing
// values that are not given stay empty.
TEST(ParadoxWriter, AutoIncrementFillsItselfAndMissingValuesAreNull) {
    testsupport::TempDir dir;
    ParadoxWriter w;
    w.field("BCRKOD", FieldType::AutoInc).field("AD", FieldType::Alpha, 10).field("BAKIYE", FieldType::Number);
    w.row({}).row({db::kNull, std::string("b")}).row({std::int64_t{10}, std::string("c"), 5.0}).row({});
    w.write(dir.path(), "Cari.DB", 1254);
    Table t("Cari_T", "cari.db");
    t.setFolder(dir.path());
    t.open();
    std::vector<double> keys;
    // The loop has no first(), so it relies on open() leaving the cursor on the first record.
    for (; !t.eof(); t.next()) keys.push_back(t.asFloat("BCRKOD"));
    EXPECT_EQ(keys, (std::vector<double>{1, 2, 10, 11}));
    // The first record was written with row({}), so its AD and BAKIYE read as "" and 0.
    t.first();
    EXPECT_EQ(t.asString("AD"), "");
    EXPECT_EQ(t.asFloat("BAKIYE"), 0);
}

// Lengths such as 19, 20 and 21 sit on either side of the 20-byte leader, and the larger pairs and
// sizes push memos out of the leader into the .MB. The test then checks that both kinds of block
// appear there.
TEST(ParadoxWriter, MemosInLeaderSharedBlocksAndSingleBlocks) {
    // Memo field of 30 bytes in the record: a 20-byte leader.
    const std::vector<std::size_t> lengths = {1, 19, 20, 21, 555, 2048, 2049, 4087, 4088, 20000, 100000};
    testsupport::TempDir dir;
    ParadoxWriter w;
    w.field("NO", FieldType::Long).field("NOT", FieldType::Memo, 30);
    std::vector<std::string> memos;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        std::string m;
        // The start letter shifts with i, so no two memos share content, and every 61st character
        // (k % 61 == 60) is a newline. For example, i = 2 starts with 'C', and position 60 holds
        // '\n'.
        for (std::size_t k = 0; k < lengths[i]; ++k) m += static_cast<char>(k % 61 == 60 ? '\n' : 'A' + (k + i) % 26);
        memos.push_back(m);
        w.row({static_cast<std::int64_t>(i), m});
    }
    w.row({std::int64_t{99}, std::string()});  // empty memo: NULL
    w.write(dir.path(), "memos.DB", 1254);

    auto rows = readAll(dir.path(), "memos.DB");
    ASSERT_EQ(rows.size(), lengths.size() + 1);
    // std::get throws if the memo did not come back as a string. The stream text reports the
    // length that failed.
    for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(std::get<std::string>(rows[i][1]), memos[i]) << lengths[i];
    EXPECT_TRUE(db::isNull(rows.back()[1]));

    // The .MB holds both kinds of block, as Paradox writes them.
    const std::string mb = fileBytes(dir / "memos.MB");
    bool shared = false, single = false;
    // Starts at 4096 to skip the file's first block, then reads the type byte at the start of each
    // following 4096-byte block.
    for (std::size_t at = 4096; at < mb.size(); at += 4096) {
        shared = shared || mb[at] == 3;
        single = single || mb[at] == 2;
    }
    EXPECT_TRUE(shared);
    EXPECT_TRUE(single);
}

// A graphic or OLE blob has eight more bytes of header in the .MB than a memo, and its length counts them;
// what the reader and paradox-dump give is the blob itself.
TEST(ParadoxWriter, GraphicAndOleBlobsHaveTheirTrueSize) {
    testsupport::TempDir dir;
    ParadoxWriter w;
    w.field("RESIM", FieldType::Graphic, 10).field("BELGE", FieldType::Ole, 10).field("NOT", FieldType::Memo, 10);
    // All three values are 3000 bytes long, so the only difference in their block headers comes
    // from the kind of field.
    const std::string picture = "BM" + std::string(2998, '\x7F'), document(3000, '\x03'), memo(3000, 'm');
    w.row({picture, document, memo});
    w.write(dir.path(), "resim.DB", 1254);

    const std::string mb = fileBytes(dir / "resim.MB");
    // The graphic and OLE blobs are expected in blocks 1 and 2, in the order the fields were
    // written. Bytes 3–4 hold a little-endian length of 3008, which is 3000 plus the eight extra
    // header bytes. Bytes 13–14 hold the bare 3000, and the data starts at offset 17: 'B' for the
    // picture and 0x03 for the document.
    for (std::size_t block : {std::size_t{4096}, std::size_t{4096 * 2}}) {
        SCOPED_TRACE(block);
        // Guarantees that the byte reads below stay inside the file.
        ASSERT_GT(mb.size(), block + 17);
        EXPECT_EQ(mb[block], 2) << "a block of its own";
        EXPECT_EQ(static_cast<unsigned char>(mb[block + 3]) | (static_cast<unsigned char>(mb[block + 4]) << 8), 3008)
            << "the length counts the longer header";
        EXPECT_EQ(static_cast<unsigned char>(mb[block + 13]) | (static_cast<unsigned char>(mb[block + 14]) << 8), 3000);
        EXPECT_EQ(mb[block + 17], block == 4096 ? 'B' : '\x03') << "the data after seventeen bytes of header";
    }
    // The memo takes the third block, and its data starts at offset 9, eight bytes earlier than
    // the two blobs.
    EXPECT_EQ(mb.substr(4096 * 3 + 9, 3), "mmm") << "a memo's data after nine";

    Table t("T", "resim.DB");
    t.setFolder(dir.path());
    t.open();
    EXPECT_EQ(std::get<std::string>(t.value("RESIM")), picture);
    EXPECT_EQ(std::get<std::string>(t.value("BELGE")), document);
    // The dump shows binary fields as their byte count and memo text as it is, joined by '|'.
    EXPECT_EQ(db::paradox::dump::recordLine(t), "<3000 bytes>|<3000 bytes>|" + memo);
}

// Two hundred rows with memo lengths cycling from 2 to 91 and formatted-memo lengths from 1 to
// 200, so many small blobs have to share blocks. For example, row 95 holds 7 × 'r' and 96 × 0x05.
TEST(ParadoxWriter, ManySmallMemosSpreadOverSharedBlocks) {
    testsupport::TempDir dir;
    ParadoxWriter w;
    w.field("M", FieldType::Memo, 11).field("F", FieldType::FormattedMemo, 10);
    for (int i = 0; i < 200; ++i) w.row({std::string(2 + i % 90, static_cast<char>('a' + i % 26)), std::string(1 + i, '\x05')});
    w.write(dir.path(), "small.DB", 1254);
    auto rows = readAll(dir.path(), "small.DB");
    ASSERT_EQ(rows.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(std::get<std::string>(rows[i][0]), std::string(2 + i % 90, static_cast<char>('a' + i % 26)));
        EXPECT_EQ(std::get<std::string>(rows[i][1]), std::string(1 + i, '\x05'));
    }
}

// One table per case: the code page written into the header, the file version, and the bytes
// expected at each stage.
struct CodePageCase {
    int codePage;
    int version;
    std::string given;   // Windows-1254 bytes, as the Turkish program stored them through its database engine
    std::string stored;  // the bytes in the file
    std::string read;    // what the program reads: Windows-1254
    const char* shown;   // what the dump prints: the table's own code page in UTF-8
};

// The old engine translated DOS code pages only: a table labelled with a Windows code page, or with none,
// holds the program's own Windows-1254 bytes, and reading them as another Windows code page would turn
// every ğ ı ş Ğ İ Ş into '?'.
TEST(ParadoxWriter, TurkishLettersArriveUnderEveryKindOfCodePage) {
    const std::string turkish = "\xDE\xFE\xD0\xF0\xDD\xFD\xDC\xFC\xD6\xF6\xC7\xE7";  // ŞşĞğİıÜüÖöÇç
    const std::string latin = "\xDC\xFC\xD6\xF6\xC7\xE7";                             // ÜüÖöÇç
    // Under Windows labels and under no label, the stored bytes equal the given ones. Under the
    // DOS labels they are translated on the way in, and translated back on read.
    const std::vector<CodePageCase> cases = {
        {1254, 12, turkish, turkish, turkish, "ŞşĞğİıÜüÖöÇç"},
        {1252, 12, turkish, turkish, turkish, "ÞþÐðÝýÜüÖöÇç"},
        {1250, 11, turkish, turkish, turkish, "ŢţĐđÝýÜüÖöÇç"},
        {0, 3, turkish, turkish, turkish, "ŞşĞğİıÜüÖöÇç"},  // no label: shown as the program reads it
        {0, 4, turkish, turkish, turkish, "ŞşĞğİıÜüÖöÇç"},
        {857, 12, turkish, "\x9E\x9F\xA6\xA7\x98\x8D\x9A\x81\x99\x94\x80\x87", turkish, "ŞşĞğİıÜüÖöÇç"},
        {850, 11, latin, "\x9A\x81\x99\x94\x80\x87", latin, "ÜüÖöÇç"},
        {437, 9, latin, "\x9A\x81\x99\x94\x80\x87", latin, "ÜüÖöÇç"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " version " + std::to_string(c.version));
        testsupport::TempDir dir;
        ParadoxWriter w;
        // The memo field's value below is padded with dashes, so its text is longer than the alpha
        // value and differs from it.
        w.fileVersion(c.version).field("AD", FieldType::Alpha, 30).field("ADRES", FieldType::Memo, 15);
        // The same letters go into both the alpha field and the memo, so both storage paths get
        // checked for translation.
        w.row({c.given, c.given + std::string(40, '-') + c.given});
        w.write(dir.path(), "cp.DB", c.codePage);
        const std::string file = fileBytes(dir / "cp.DB");
        // Searches the whole raw .DB file, so this check only needs the stored bytes to appear
        // somewhere, for instance in the alpha field.
        EXPECT_NE(file.find(c.stored), std::string::npos) << "text not stored as the old engine stored it";

        Table t("T", "cp.DB");
        t.setFolder(dir.path());
        t.open();
        // The label is read back as written, with 0 standing for "none".
        EXPECT_EQ(t.info().codePage, c.codePage);
        EXPECT_EQ(t.asString("AD"), c.read);
        EXPECT_EQ(t.asString("ADRES"), c.read + std::string(40, '-') + c.read);
        // With false as the second argument, value() returns the bytes as stored, without
        // translation.
        EXPECT_EQ(std::get<std::string>(t.value(0, false)), c.stored);
        // The dump decodes the bytes as the table's own code page. That is why the 1252 and 1250
        // rows show different glyphs for the same bytes as the 1254 row.
        EXPECT_EQ(db::paradox::dump::recordLine(t), std::string(c.shown) + "|" + c.shown + std::string(40, '-') + c.shown);
    }
}

TEST(ParadoxWriter, ADosCharacterWindows1254LacksArrivesAsAQuestionMark) {
    // Box-drawing characters of code page 850 in a field, among Turkish letters the code page has.
    testsupport::TempDir dir;
    ParadoxWriter w;
    w.field("AD", FieldType::Alpha, 20);
    w.row({std::string("\xC7ift \xC9\xCD\xBB")});  // written untouched under a Windows label
    // Written under a 1252 label, so the bytes go in unchanged. The header and the text are then
    // patched by hand.
    const std::string path = w.write(dir.path(), "kutu.DB", 1252);
    std::string bytes = fileBytes(path);
    // Replaces only the first byte of "\xC7ift", leaving "ift" as it was.
    bytes.replace(bytes.find("\xC7ift"), 1, "\x80");  // Ç in code page 850
    // Writes the code page 850 into the header at 0x6A–0x6B, low byte first, so the reader now
    // treats the record as code page 850.
    bytes[0x6A] = static_cast<char>(850 & 0xFF);
    bytes[0x6B] = static_cast<char>(850 >> 8);
    // Truncating and rewriting the whole file puts the patched header and record in place before
    // open().
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    Table t("T", "kutu.DB");
    t.setFolder(dir.path());
    t.open();
    // The letter maps back to 0xC7. The three box characters have no Windows-1254 form, so each
    // becomes '?'.
    EXPECT_EQ(t.asString("AD"), "\xC7ift ???");
    EXPECT_EQ(db::paradox::dump::recordLine(t), "Çift ╔═╗") << "the dump shows the table in its own code page";
}

// Every file version must round-trip its header and rows. readHeader is given "SIRKET.db" while
// the writer wrote sirket.DB. Versions 4 and below store no code page, so 0 comes back even though
// 1254 was passed.
TEST(ParadoxWriter, EveryFileVersionsHeaderLayoutReadsBack) {
    for (int version : {3, 4, 5, 9, 10, 11, 12}) {
        SCOPED_TRACE(version);
        testsupport::TempDir dir;
        ParadoxWriter w;
        w.fileVersion(version).field("SIRKET_KOD", FieldType::Alpha, 8).field("NUMBER1", FieldType::Number)
            .field("TARIH", FieldType::Date);
        // The second row gives only the alpha value, so the number and the date read back as null.
        w.row({std::string("001"), 2004.0, db::Date{2004, 5, 6}}).row({std::string("002")});
        w.write(dir.path(), "sirket.DB", 1254);
        auto h = db::paradox::readHeader(dir / "SIRKET.db");
        EXPECT_EQ(h.info.fileVersion, version);
        EXPECT_EQ(h.info.codePage, version <= 4 ? 0 : 1254);
        ASSERT_EQ(h.fields.size(), 3u);
        EXPECT_EQ(h.fields[0].name, "SIRKET_KOD");
        EXPECT_EQ(h.fields[2].name, "TARIH");
        auto rows = readAll(dir.path(), "sirket.DB");
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0], (std::vector<Value>{std::string("001"), 2004.0, db::Date{2004, 5, 6}}));
        EXPECT_EQ(rows[1], (std::vector<Value>{std::string("002"), db::kNull, db::kNull}));
    }
}

TEST(ParadoxWriter, AnEmptyTableAsParadoxLeavesItReadsAsNoRecords) {
    // No rows are written. Versions 4 and below are given code page 0, the rest 857.
    for (int version : {3, 4, 5, 9, 12}) {
        SCOPED_TRACE(version);
        testsupport::TempDir dir;
        ParadoxWriter w;
        w.fileVersion(version).field("GRUPADI", FieldType::Alpha, 15).field("ACIKLAMA", FieldType::Memo, 20);
        const std::string path = w.write(dir.path(), "c_grup.DB", version <= 4 ? 0 : 857);
        std::string bytes = fileBytes(path);
        // Bytes 2–3 hold the header size, little-endian. Masking with 0xFF keeps a signed char
        // from sign-extending. A file of exactly that size holds no data block.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(bytes[2] & 0xFF) | (static_cast<std::size_t>(bytes[3] & 0xFF) << 8))
            << "the header alone";
        ASSERT_EQ(bytes[0x0E], 1) << "the first block still named";

        Table t("CGrup_T", "c_grup.DB");
        t.setFolder(dir.path());
        ASSERT_NO_THROW(t.open());
        EXPECT_EQ(t.recordCount(), 0);
        EXPECT_EQ(t.info().recordCount, 0);
        EXPECT_TRUE(t.eof());

        // The same header promising records its file cannot hold is a truncated table.
        bytes[0x06] = 2;
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_THROW(t.open(), db::paradox::Error);
    }
}

// With 1 KB blocks and 20000 rows, the records span many blocks. The loop stops at the first row
// that is out of place, so i reaches n only if every record arrives in write order.
TEST(ParadoxWriter, LargeTableOverManyBlocksReadsInOrder) {
    testsupport::TempDir dir;
    ParadoxWriter w;
    w.blockSizeKb(1).indexed(true).field("STKOD", FieldType::Alpha, 20).field("NO", FieldType::Long);
    const int n = 20000;
    for (int i = 0; i < n; ++i) w.row({"S" + std::to_string(i), static_cast<std::int64_t>(i)});
    w.write(dir.path(), "Stok.DB", 1254);
    Table t("Stok_T", "Stok.DB");
    t.setFolder(dir.path());
    t.open();
    EXPECT_EQ(t.recordCount(), n);
    int i = 0;
    for (; !t.eof(); t.next(), ++i)
        if (t.asFloat("NO") != i || t.asString("STKOD") != "S" + std::to_string(i)) break;
    EXPECT_EQ(i, n);
}

// ParadoxWriter(w) copies the two-field writer, so each case starts from the same fields with no
// rows. Three refusals come at write(): a value longer than the alpha size, a number in the date
// field, and a high byte under code page 437. One comes at row(): more values than there are
// fields.
TEST(ParadoxWriter, RefusesWhatATableCannotHold) {
    ParadoxWriter w;
    w.field("KOD", FieldType::Alpha, 3).field("D", FieldType::Date);
    testsupport::TempDir dir;
    EXPECT_THROW(ParadoxWriter(w).row({std::string("1234")}).write(dir.path(), "x.DB"), std::invalid_argument);
    EXPECT_THROW(ParadoxWriter(w).row({std::string("1"), 5.0}).write(dir.path(), "x.DB"), std::invalid_argument);
    EXPECT_THROW(ParadoxWriter(w).row({std::string("1"), db::kNull, db::kNull}), std::invalid_argument);
    EXPECT_THROW(ParadoxWriter(w).row({std::string("\xFE")}).write(dir.path(), "x.DB", 437), std::invalid_argument);
}

}  // namespace
