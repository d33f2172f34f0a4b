// The page and record level of an InterBase/Firebird database file of on-disk structure 10.0 to 12.x, read
// without an engine: the header, pages through a small cache, the transaction inventory, record versions with
// their fragments, run-length compression and difference records, and blobs. Internal to db/gdb.
//
// Everything here is read-only: the file is opened with O_RDONLY and never locked, attached or written.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/gdb/Database.h"

namespace db::gdb::detail {

enum PageType : unsigned char {
    kHeaderPage = 1,
    kInventoryPage = 2,
    kTransactionPage = 3,
    kPointerPage = 4,
    kDataPage = 5,
    kIndexRootPage = 6,
    kIndexPage = 7,
    kBlobPage = 8,
    kGeneratorPage = 9,
};

// Record header flags, the same in every version read here.
inline constexpr unsigned kDeleted = 1;
inline constexpr unsigned kChain = 2;
inline constexpr unsigned kFragment = 4;
inline constexpr unsigned kIncomplete = 8;
inline constexpr unsigned kBlob = 16;
inline constexpr unsigned kStreamBlob = 32;  // on a blob header
inline constexpr unsigned kDelta = 32;       // on a record: its back version holds only the differences
inline constexpr unsigned kLarge = 64;
inline constexpr unsigned kDamaged = 128;
inline constexpr unsigned kLongTransaction = 1024;  // 12.x: a 16-bit high word of the transaction follows

inline std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int16_t s16(const unsigned char* p) { return static_cast<std::int16_t>(u16(p)); }
inline std::int32_t s32(const unsigned char* p) { return static_cast<std::int32_t>(u32(p)); }
inline std::int64_t s64(const unsigned char* p) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(u32(p)) |
                                     (static_cast<std::uint64_t>(u32(p + 4)) << 32));
}

// Where a record version lives: a data page and a line of its index.
struct Slot {
    std::uint32_t page = 0;
    std::uint16_t line = 0;
};

// One version of a record as its header describes it.
struct VersionHeader {
    std::uint64_t transaction = 0;
    Slot back;  // the next older version (page 0: none)
    unsigned flags = 0;
    unsigned format = 0;
};

class Storage {
public:
    // Opens the file read-only and checks its header; throws Error with a Turkish message naming the file
    // when the version cannot be read.
    explicit Storage(std::string path);
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    const std::string& path() const { return path_; }
    const FileInfo& info() const { return info_; }
    unsigned pageSize() const { return info_.pageSize; }
    std::uint64_t pageCount() const { return pageCount_; }

    // A page of the expected type. The pointer stays valid until kCachePages other pages have been read;
    // callers that keep a page across other reads take a copy.
    const unsigned char* page(std::uint32_t number, PageType type);

    // Layout constants of this version.
    unsigned dataPagesPerPointerPage() const { return dpPerPp_; }
    unsigned maxRecordsPerDataPage() const { return maxRecords_; }
    unsigned pointerArrayOffset() const { return 32; }
    unsigned generatorValuesOffset() const { return gpgValues_; }
    unsigned generatorsPerPage() const { return (info_.pageSize - gpgValues_) / 8; }

    // The transaction inventory, from its pages in sequence order.
    void loadTransactions(const std::vector<std::uint32_t>& pages);
    enum class TxState { Active, Limbo, Dead, Committed };
    TxState state(std::uint64_t transaction) const;

    // The header of the record version at a slot; false when the slot is empty.
    bool version(Slot slot, VersionHeader& out);
    // The data of the version at `slot` decompressed into `out` (fragments followed). When `prior` is given
    // the version is a difference record and is applied to a copy of it.
    void versionData(Slot slot, std::vector<unsigned char>& out, const std::vector<unsigned char>* prior);

    // A blob's whole content; `number` is its record number in relation `relation`, whose pointer pages in
    // sequence order are given.
    std::string blob(std::uint16_t relation, std::uint64_t number, const std::vector<std::uint32_t>& pointerPages);

    [[noreturn]] void damaged(std::uint32_t page, const std::string& what) const;

    static constexpr std::size_t kCachePages = 256;

private:
    void readPage(std::uint32_t number, unsigned char* into);
    // The bytes of a line of a data page: its offset and length checked against the page.
    const unsigned char* line(const unsigned char* page, std::uint32_t pageNo, unsigned line, unsigned& length);
    void decompress(const unsigned char* in, std::size_t length, std::vector<unsigned char>& out,
                    std::uint32_t pageNo);
    std::uint64_t transactionOf(const unsigned char* record, unsigned flags) const;

    std::string path_;
    int fd_ = -1;
    FileInfo info_;
    std::uint64_t pageCount_ = 0;
    unsigned dpPerPp_ = 0, maxRecords_ = 0, gpgValues_ = 32;

    struct CachedPage {
        std::uint32_t number;
        std::vector<unsigned char> bytes;
    };
    std::list<CachedPage> cache_;  // most recently used first
    std::unordered_map<std::uint32_t, std::list<CachedPage>::iterator> cached_;

    std::vector<unsigned char> tip_;  // two bits per transaction from 0
    std::uint64_t tipCovered_ = 0;    // transactions the loaded pages describe
};

}  // namespace db::gdb::detail
