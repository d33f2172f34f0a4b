// Damaged files: the reader stops with its Turkish message naming the file and, for a damaged page, the page;
// it never crashes, loops or hands over rows it could not read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "FbTestDb.h"
#include "GdbTest.h"

using namespace gdbtest;
namespace fs = std::filesystem;

namespace {

// Holds a whole database file and its page size: page p starts at byte p * size, and its first
// byte is the page type. The helpers read and write 16-bit little-endian fields at absolute byte
// offsets.
struct Pages {
    std::string bytes;
    unsigned size = 0;
    unsigned type(std::size_t p) const { return static_cast<unsigned char>(bytes[p * size]); }
    // Low byte first: bytes 0x34 0x12 at `at` give 0x1234.
    unsigned u16(std::size_t at) const {
        return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
    }
    void put16(std::size_t at, unsigned v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>(v >> 8);
    }
    // The first page of a type, of the relation stored at `relationAt` when given.
    std::size_t find(unsigned t, unsigned relation = 0, std::size_t relationAt = 0) const {
        // Starts at page 1, so page 0 is never matched and a result of 0 means no page fit. With
        // relationAt 0, any relation matches.
        for (std::size_t p = 1; p * size < bytes.size(); ++p)
            if (type(p) == t && (!relationAt || u16(p * size + relationAt) == relation)) return p;
        return 0;
    }
    // Same scan as find, but keeps the highest-numbered page of type t; 0 when there is none.
    std::size_t last(unsigned t) const {
        std::size_t found = 0;
        for (std::size_t p = 1; p * size < bytes.size(); ++p)
            if (type(p) == t) found = p;
        return found;
    }
};

// Reads everything a run reads.
void readAll(const std::string& path) {
    // Counting, walking every row of every table and reading the generators is what makes damage
    // anywhere show up as a thrown db::gdb::Error.
    db::gdb::Database db(path);
    for (const auto& t : db.tables()) {
        (void)db.count(t);
        std::vector<db::gdb::Cell> row;
        auto cursor = db.rows(t);
        while (cursor.next(row)) {
        }
    }
    (void)db.generators();
}

// One damage case: a name for the trace, the change to make, and a phrase the error message must
// contain.
struct Damage {
    const char* name;
    // Changes the file; returns the page the message must name (0: no page is named).
    std::function<std::size_t(Pages&)> apply;
    const char* said;
};

}  // namespace

TEST(DamagedFile, StopsWithAMessageNamingTheFileAndThePage) {
    testsupport::TempDir tmp;
    const std::string good = tmp / "good.fdb";
    {
        // Row 3's 4500 incompressible bytes exceed a 4096-byte page, and row 5's 9000-byte blob
        // needs blob pages of its own, so the file holds every page kind the cases below damage.
        auto att = create(good);
        exec(*att, {"CREATE TABLE T (ID INTEGER, NAME VARCHAR(5000), B BLOB SUB_TYPE 0)", "CREATE SEQUENCE G"});
        db::fb::Transaction tr(*att);
        db::fb::Statement stmt(*att, tr, "INSERT INTO T VALUES (?, ?, ?)");
        for (int i = 0; i < 20; ++i)
            stmt.execute(tr, {std::int64_t{i}, incompressible(i == 3 ? 4500 : 40, i), std::string(i == 5 ? 9000 : 10, 'b')});
        tr.commit();
        att->detach();
    }
    // The undamaged file must read cleanly, so each error below comes from the damage alone.
    ASSERT_NO_THROW(readAll(good));

    const Damage cases[] = {
        {"file cut short", [](Pages& f) { f.bytes.resize(f.bytes.size() / 2); return std::size_t{0}; }, "numaralı sayfa"},
        {"pointer page of the table overwritten",
         [](Pages& f) {
             // First type-4 page whose field at byte 26 holds 128; changing its type byte to 7
             // must be reported as the wrong page kind.
             const std::size_t p = f.find(4, 128, 26);
             f.bytes[p * f.size] = 7;
             return p;
         },
         "işaretçi sayfası beklenirken indeks sayfası bulundu"},
        {"a data page of the table points past its end",
         [](Pages& f) {
             const std::size_t p = f.find(5, 128, 20);
             // 4096 - 2 = 4094 is written at byte 24 of the page, an offset at the very end of the
             // page.
             f.put16(p * f.size + 24, f.size - 2);
             return p;
         },
         "satır sayfanın dışını gösteriyor"},
        {"a data page belongs to another table",
         [](Pages& f) {
             const std::size_t p = f.find(5, 128, 20);
             // The field at byte 20 is the one find matched as 128, so writing 129 makes the page
             // claim another relation.
             f.put16(p * f.size + 20, 129);
             return p;
         },
         "veri sayfası başka bir tabloya ait"},
        {"a blob page overwritten",
         [](Pages& f) {
             const std::size_t p = f.last(8);  // one of the table's: written after the catalog's
             f.bytes[p * f.size] = 5;
             return p;
         },
         "blob sayfası beklenirken veri sayfası bulundu"},
        {"the page list of the database overwritten",
         [](Pages& f) {
             // A field of header page 0, used here as a page number.
             const std::size_t p = f.u16(20);  // the first pointer page of RDB$PAGES
             f.bytes[p * f.size] = 0;
             return p;
         },
         "işaretçi sayfası beklenirken boş sayfası bulundu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh copy of the good file, so the damage from one case never
        // carries into the next.
        Pages f{fileBytes(good), 4096};
        const std::size_t page = c.apply(f);
        const std::string path = tmp / "damaged.fdb";
        // trunc makes the shorter file of the cut-short case replace the old one entirely, leaving
        // no stale tail.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << f.bytes;
        try {
            readAll(path);
            ADD_FAILURE() << "read without an error";
        } catch (const db::gdb::Error& e) {
            const std::string m = e.what();
            // rfind with position 0 returns 0 only when m starts with the path and the fixed text.
            EXPECT_EQ(m.rfind(path + " veritabanı bozuk: ", 0), 0u) << m;
            // A case that returns 0, like the cut file, names no page, so only its text is
            // checked.
            if (page) {
                EXPECT_NE(m.find(" " + std::to_string(page) + " numaralı sayfa okunamıyor"), std::string::npos) << m;
            }
            EXPECT_NE(m.find(c.said), std::string::npos) << m;
            EXPECT_NE(m.find("gfix"), std::string::npos) << "what the operator can do: " << m;
        }
    }
}

TEST(DamagedFile, WhatIsNoDatabaseOfAKnownVersionIsRefusedNamingTheFile) {
    testsupport::TempDir tmp;
    struct Case {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"empty", "", "bir InterBase/Firebird veritabanı değil"},
        {"text", std::string(4096, 'x'), "bir InterBase/Firebird veritabanı değil"},
        {"header page with a page size of 3000",
         std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xB8\x0B\x0B\x80", 20) + std::string(1004, '\0'),
         "sayfa boyu (3000) geçerli değil"},
        {"written on a big-endian machine",
         std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x10\0\x80\x0B", 20) + std::string(4076, '\0'), "big-endian"},
        {"InterBase 5", std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x10\x09\0", 20) + std::string(4076, '\0'),
         "InterBase 4 veya 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp / "x.gdb";
        // The empty case writes no bytes at all, so the reader meets a zero-length file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        try {
            readAll(path);
            ADD_FAILURE() << "read without an error";
        } catch (const db::gdb::Error& e) {
            const std::string m = e.what();
            // Only the path and a space are required at the front; the rest varies by case.
            EXPECT_EQ(m.rfind(path + " ", 0), 0u) << m;
            EXPECT_NE(m.find(c.said), std::string::npos) << m;
        }
    }
}
