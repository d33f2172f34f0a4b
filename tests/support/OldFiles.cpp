/*
 * Works on Firebird database files at the byte level to put test files into particular states: a
 * commit made while an older snapshot is still open, a transaction's state bits rewritten in the
 * inventory, the page holding a relation found, and bytes overwritten at an offset. Multi-byte
 * values are read little-endian.
 */
#include "FbTestDb.h"
#include "db/fb/Firebird.h"
#include "OldFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace testsupport {

namespace {

unsigned u16(const std::string& f, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(f[at]) | (static_cast<unsigned char>(f[at + 1]) << 8));
}

}  // namespace

std::uint64_t commitOverOlderVersions(db::fb::Attachment& att, const std::vector<std::string>& statements) {
    db::fb::TransactionOptions snapshot;
    snapshot.readCommitted = false;
    // The snapshot transaction starts before tr and commits after it, so when the statements
    // commit, an older transaction is still active that may need the versions they replace.
    db::fb::Transaction older(att, snapshot);
    db::fb::Transaction tr(att);
    std::vector<db::Value> row;
    db::fb::Statement(att, tr, "SELECT CURRENT_TRANSACTION FROM RDB$DATABASE").execute(tr, {}, &row);
    for (const auto& sql : statements) db::fb::executeImmediate(att, tr, sql);
    tr.commit();
    older.commit();
    // Returns tr's id, read inside tr through CURRENT_TRANSACTION before the statements run.
    return static_cast<std::uint64_t>(std::get<std::int64_t>(row[0]));
}

void setTransactionState(const std::string& path, std::uint64_t transaction, unsigned state) {
    std::string file = fileBytes(path);
    ASSERT_GE(file.size(), 1024u);
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(file[at]) | (static_cast<unsigned char>(file[at + 1]) << 8));
    };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    const unsigned pageSize = u16(16);
    // The inventory's pages form a chain; its first page is the one no other names as next.
    std::map<std::uint32_t, std::uint32_t> next;
    std::map<std::uint32_t, bool> named;
    // Pages whose first byte is 3 are taken as inventory pages; the 32-bit word at offset 16 of
    // each is its next page.
    for (std::size_t p = 0; p * pageSize < file.size(); ++p) {
        if (file[p * pageSize] != 3) continue;
        next[static_cast<std::uint32_t>(p)] = u32(p * pageSize + 16);
        named[u32(p * pageSize + 16)] = true;
    }
    std::uint32_t page = 0;
    for (const auto& [p, n] : next)
        if (!named.count(p)) page = p;
    ASSERT_NE(page, 0u) << "no transaction inventory page in " << path;
    // Each byte after a 20-byte page head holds four 2-bit states: with 4096-byte pages perPage is
    // 4076 * 4 = 16304, and transaction 17 lands in byte 20 + 4 = 24 of the first page at shift 2.
    const std::uint64_t perPage = static_cast<std::uint64_t>(pageSize - 20) * 4;
    for (std::uint64_t seq = transaction / perPage; seq > 0; --seq) page = next[page];
    const std::uint64_t at = static_cast<std::uint64_t>(page) * pageSize + 20 + (transaction % perPage) / 4;
    const unsigned shift = static_cast<unsigned>(transaction % 4) * 2;
    file[at] = static_cast<char>((static_cast<unsigned char>(file[at]) & ~(3u << shift)) | (state << shift));
    if (state != 3 && u32(28) > transaction) {
        for (int k = 0; k < 4; ++k) file[28 + k] = static_cast<char>((transaction >> (8 * k)) & 0xFF);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
}

std::uint32_t pageOfRelation(const std::string& path, unsigned pageType, unsigned relation) {
    const std::string f = fileBytes(path);
    const unsigned size = u16(f, 16);
    // The relation's id sits after the sequence (data page) or after the sequence, next and count (pointer page).
    const std::size_t at = pageType == 4 ? 26 : 20;
    // Page 0 is never examined, so a return of 0 means no match; a page counts only when it fits
    // whole in the file.
    for (std::size_t p = 1; (p + 1) * size <= f.size(); ++p)
        if (static_cast<unsigned char>(f[p * size]) == pageType && u16(f, p * size + at) == relation)
            return static_cast<std::uint32_t>(p);
    return 0;
}

void patchFile(const std::string& path, std::uint64_t offset, const std::string& bytes) {
    // Opening for both input and output keeps the file from being truncated, so only the given
    // bytes change.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
