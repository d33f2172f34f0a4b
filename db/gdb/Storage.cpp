/*
 * Reads a database file page by page with pread, using a small LRU cache that checks each page's
 * type byte on every fetch. probe decodes the header page and refusal decides whether this reader
 * handles that version. The Storage constructor runs both, then opens the file, rejects split and
 * encrypted databases, and derives the layout constants that depend on the ODS version. Records go
 * from page through line (the row directory), then version or versionData (fragments, run-length
 * decompression, difference records); blob uses the same path. state answers only from the
 * inventory that loadTransactions copied in, so it must be called after that.
 */
#include "db/gdb/Storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace db::gdb {

namespace {

using detail::s32;
using detail::u16;
using detail::u32;

constexpr unsigned kRawHeader = 1024;  // the smallest page size holds the whole header
// A record is at most 64 KB; anything longer is damage, not data.
constexpr std::size_t kMaxRecord = 1u << 17;

// The powers of two from 1024 to 32768. Used both to accept a header and to recognise a file whose
// bytes are swapped.
bool knownPageSize(unsigned size) {
    switch (size) {
        case 1024:
        case 2048:
        case 4096:
        case 8192:
        case 16384:
        case 32768: return true;
        default: return false;
    }
}

// Reads the high byte first, giving the byte-swapped reading of the same two bytes.
std::uint16_t be16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::string fileMessage(const std::string& path, const std::string& what) {
    return path + " eski veritabanı okunamadı: " + what;
}

}  // namespace

// Closes the descriptor before parsing, so no error path leaves the file open. A read shorter than
// 128 bytes, or a first byte that is not the header type, raises NotADatabase rather than Error.
FileInfo probe(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(fileMessage(path, "dosya açılamadı.\r\n" + std::string(std::strerror(errno))));
    unsigned char h[kRawHeader];
    ssize_t got = ::pread(fd, h, sizeof h, 0);
    ::close(fd);
    if (got < 0) throw Error(fileMessage(path, "dosya okunamadı.\r\n" + std::string(std::strerror(errno))));
    if (got < 128 || h[0] != detail::kHeaderPage)
        throw NotADatabase(path + " dosyası bir InterBase/Firebird veritabanı değil ya da başlık sayfası bozuk.");

    FileInfo info;
    info.pageSize = u16(h + 16);
    const std::uint16_t ods = u16(h + 18);
    // When the page size only makes sense byte-swapped, and the swapped ODS major lies between 8
    // and 13, the file gets its own message. Any other page size is the general refusal.
    if (!knownPageSize(info.pageSize)) {
        // A file written on a big-endian machine reads back with its bytes swapped.
        if (knownPageSize(be16(h + 16)) && (be16(h + 18) & 0x7FFF) >= 8 && (be16(h + 18) & 0x7FFF) <= 13)
            throw Error(path + " veritabanı bayt sırası farklı (big-endian) bir makinede yazılmış; okunamıyor.\r\n"
                               "Lütfen veritabanını eski sunucuda gbak ile yedekleyip bir Windows/Linux PC'de geri "
                               "yükleyiniz.");
        throw Error(path + " dosyasının sayfa boyu (" + std::to_string(info.pageSize) +
                    ") geçerli değil: dosya bir veritabanı değil ya da bozuk.");
    }
    // The top bit of the ODS word marks Firebird, so 0x800B reads as Firebird with major 11.
    info.firebird = (ods & 0x8000) != 0;
    info.odsMajor = ods & 0x7FFF;
    info.pagesRelation = u32(h + 20);
    std::uint64_t oit = u32(h + 28), next = u32(h + 36);
    const unsigned flags = u16(h + 42);
    // ODS 12 widens transaction numbers to 48 bits by taking the high 16 bits from bytes 124 and
    // 126. A low part of 5 with a high part of 1 gives 4294967301.
    if (info.odsMajor >= 12) {
        info.odsMinor = u16(h + 64);
        info.odsMinorOriginal = info.odsMinor;
        oit |= static_cast<std::uint64_t>(u16(h + 124 + 2)) << 32;
        next |= static_cast<std::uint64_t>(u16(h + 124)) << 32;
        info.dialect3 = (flags & 0x10) != 0;
    } else {
        info.odsMinor = u16(h + 62);
        info.odsMinorOriginal = u16(h + 64);
        info.dialect3 = (flags & 0x100) != 0;
    }
    info.oldestInteresting = oit;
    info.nextTransaction = next;
    return info;
}

// Excludes 12.1, so only Firebird 12.0 and 12.2 count.
bool engineOpens(const FileInfo& info) { return info.firebird && info.odsMajor == 12 && info.odsMinor != 1 && info.odsMinor <= 2; }

// The variable must be exactly "1"; any other value leaves only the engine's files to the engine.
bool readByReader(const FileInfo& info) {
    const char* every = std::getenv("SELVANTO_GDB_READER");
    return !engineOpens(info) || (every && std::string(every) == "1");
}

// The checks run in order and the first match wins. InterBase files of ODS 11 and above are caught
// before the ODS 13 check, so they get the InterBase message.
std::string refusal(const FileInfo& info, const std::string& path) {
    const std::string v = "ODS " + info.version();
    if (info.odsMajor < 10)
        return path + " veritabanı InterBase 4 veya 5 ile yazılmış (" + v +
               "); bu eski sürüm okunamıyor.\r\nLütfen veritabanını eski sunucuda gbak ile yedekleyip InterBase 6 "
               "veya Firebird ile geri yükleyiniz, sonra Upgrade işlemini yeniden başlatınız.";
    if (!info.firebird && info.odsMajor >= 11)
        return path + " veritabanı InterBase'in kendi yeni sürümlerinden biriyle yazılmış (" + v +
               "); bu biçim okunamıyor.\r\nLütfen veritabanını InterBase ile gbak yedeğine alıp Firebird ile geri "
               "yükleyiniz, sonra Upgrade işlemini yeniden başlatınız.";
    if (info.odsMajor >= 13)
        return path + " veritabanı bu programın tanıdığından daha yeni bir Firebird sürümüyle yazılmış (" + v +
               "); okunamıyor.\r\nLütfen veritabanını o sürümün gbak programıyla yedekleyip Firebird 3 ile geri "
               "yükleyiniz.";
    // Readable versions are 10.0–10.1, 11.0–11.2, 12.0 and 12.2. Page sizes above 16384 are
    // refused for anything older than 12.
    const bool known = (info.odsMajor == 10 && info.odsMinor <= 1) || (info.odsMajor == 11 && info.odsMinor <= 2) ||
                       (info.odsMajor == 12 && info.odsMinor <= 2 && info.odsMinor != 1);
    if (!known)
        return path + " veritabanının sürümü (" + v + ") tanınmıyor; okunamıyor.";
    if (info.odsMajor < 12 && info.pageSize > 16384)
        return path + " dosyasının sayfa boyu (" + std::to_string(info.pageSize) + ") " + v +
               " için geçerli değil: dosya bozuk.";
    return {};
}

namespace detail {

// probe and refusal run before the file is opened for good, so a refused file never gets a
// descriptor here.
Storage::Storage(std::string path) : path_(std::move(path)) {
    info_ = probe(path_);
    std::string refused = refusal(info_, path_);
    if (!refused.empty()) throw Error(refused);

    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw Error(fileMessage(path_, "dosya açılamadı.\r\n" + std::string(std::strerror(errno))));
    struct stat st{};
    if (::fstat(fd_, &st) != 0) {
        ::close(fd_);
        throw Error(fileMessage(path_, "dosya okunamadı."));
    }
    // The division rounds down, so a partial page at the end of the file is beyond pageCount_ and
    // readPage refuses it.
    pageCount_ = static_cast<std::uint64_t>(st.st_size) / info_.pageSize;

    const unsigned char* h = page(0, kHeaderPage);
    const unsigned ps = info_.pageSize;
    // Secondary files of a database split over several files are not read.
    const unsigned dataStart = info_.odsMajor >= 12 ? 132 : 96;
    const unsigned fileClump = info_.odsMajor >= 12 ? 2 : 3;
    // Walks the header's variable entries, each a type byte, a length byte and data, stepping 2 +
    // length each time. It stops at a zero type or at the end offset read from byte 66, capped at
    // the page size. A nonzero word at byte 24, or an entry of the file type for this ODS, marks
    // the database as split.
    const unsigned end = std::min<unsigned>(u16(h + 66), ps);
    bool secondary = u32(h + 24) != 0;
    for (unsigned p = dataStart; p + 2 <= end && h[p] != 0; p += 2u + h[p + 1])
        if (h[p] == fileClump) secondary = true;
    if (secondary)
        throw Error(path_ + " veritabanı birden çok dosyaya bölünmüş; bu biçim okunamıyor.\r\nLütfen veritabanını "
                            "gbak ile yedekleyip tek dosya olarak geri yükleyiniz.");
    if (info_.odsMajor >= 12 && (u16(h + 42) & 0x40))
        throw Error(path_ + " veritabanı şifrelenmiş; okunamıyor.");

    // Data pages a pointer page addresses, and the record numbers a data page spans.
    if (info_.odsMajor >= 12) {
        // For a 4096-byte page, ODS 12 gets 32512 / 40 = 812, rounded down to a multiple of 8 to
        // give 808. Older versions get 32512 / 34 = 956.
        dpPerPp_ = ((ps - 32) * 8 / (32 + 8)) & ~7u;
        gpgValues_ = 24;
        // The first Firebird 3 releases laid generator pages out without padding on 32-bit Linux.
        if (info_.odsMinor == 0 && h[60] == 0 /* Intel 32-bit */ && h[61] == 1 /* Linux */) gpgValues_ = 20;
    } else {
        dpPerPp_ = (ps - 32) * 8 / (32 + 2);
        gpgValues_ = 32;
    }
    // For 4096 bytes this is 4068 / 17 = 239 records per data page. blob uses it to split a record
    // number.
    maxRecords_ = (ps - 28) / (4 + 13);
}

Storage::~Storage() {
    if (fd_ >= 0) ::close(fd_);
}

// Always throws. Callers continue past it as if it never returns, for example line after a failed
// bounds check.
void Storage::damaged(std::uint32_t page, const std::string& what) const {
    // What failed where first, the reader's own finding on a line of its own, then what the operator can do.
    throw Error(path_ + " veritabanı bozuk: " + std::to_string(page) + " numaralı sayfa okunamıyor.\r\n" + what +
                ".\r\nLütfen veritabanını eski programın sunucusunda gfix ile denetleyip onarınız.");
}

// Loops until the whole page is in, retrying after EINTR. End of file or any other error ends in
// damaged.
void Storage::readPage(std::uint32_t number, unsigned char* into) {
    const unsigned ps = info_.pageSize;
    if (number >= pageCount_) damaged(number, "sayfa dosyanın sonundan sonra");
    std::size_t done = 0;
    while (done < ps) {
        ssize_t got = ::pread(fd_, into + done, ps - done, static_cast<off_t>(number) * ps + done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) damaged(number, got < 0 ? std::strerror(errno) : "dosya kısa");
        done += static_cast<std::size_t>(got);
    }
}

// On a hit, the page moves to the front. On a miss with a full cache, the back entry's buffer is
// renumbered and reused, so nothing is allocated. The map entry is made before the read and
// removed again if the read throws, so no failed page stays cached. The returned pointer holds
// only until a later call evicts that page.
const unsigned char* Storage::page(std::uint32_t number, PageType type) {
    auto found = cached_.find(number);
    if (found != cached_.end()) {
        cache_.splice(cache_.begin(), cache_, found->second);
    } else {
        if (cache_.size() >= kCachePages) {
            cached_.erase(cache_.back().number);
            cache_.splice(cache_.begin(), cache_, std::prev(cache_.end()));
            cache_.front().number = number;
        } else {
            cache_.push_front(CachedPage{number, std::vector<unsigned char>(info_.pageSize)});
        }
        cached_[number] = cache_.begin();
        try {
            readPage(number, cache_.front().bytes.data());
        } catch (...) {
            cached_.erase(number);
            cache_.pop_front();
            throw;
        }
    }
    const unsigned char* p = cache_.front().bytes.data();
    // The type byte is checked on every fetch, cached or not. Types past the name table are named
    // by their number.
    if (p[0] != type) {
        static const char* const names[] = {"boş",      "başlık", "sayfa envanteri", "işlem envanteri",
                                            "işaretçi", "veri",   "indeks kökü",     "indeks",
                                            "blob",     "üreteç", "günlük"};
        auto name = [](unsigned t) { return t < 11 ? std::string(names[t]) : std::to_string(t) + " türü"; };
        damaged(number, name(type) + " sayfası beklenirken " + name(p[0]) + " sayfası bulundu");
    }
    if (info_.odsMajor >= 12 && (p[1] & 0x80)) damaged(number, "sayfa şifrelenmiş");
    return p;
}

// Joins the inventory bytes found after each page's 20-byte header, in the order the pages are
// given. At two bits per transaction, a 4096-byte page covers 4076 * 4 = 16304 transactions.
void Storage::loadTransactions(const std::vector<std::uint32_t>& pages) {
    const unsigned perPage = info_.pageSize - 20;
    tip_.clear();
    tip_.reserve(pages.size() * perPage);
    for (std::uint32_t number : pages) {
        const unsigned char* p = page(number, kTransactionPage);
        tip_.insert(tip_.end(), p + 20, p + 20 + perPage);
    }
    tipCovered_ = static_cast<std::uint64_t>(tip_.size()) * 4;
}

Storage::TxState Storage::state(std::uint64_t tx) const {
    // Transaction 0 wrote the database's own rows at creation; everything older than the oldest interesting
    // transaction committed, as the engine itself assumes.
    if (tx == 0 || tx < info_.oldestInteresting) return TxState::Committed;
    // A transaction past the loaded inventory counts as active, so its versions are passed over.
    if (tx >= tipCovered_) return TxState::Active;
    // Four transactions share a byte. Transaction 5 reads byte 1 shifted right by 2, masked to two
    // bits.
    const unsigned bits = (tip_[tx >> 2] >> ((tx & 3) << 1)) & 3;
    switch (bits) {
        case 3: return TxState::Committed;
        case 2: return TxState::Dead;
        case 1: return TxState::Limbo;
        default: return TxState::Active;
    }
}

// The row directory count is at byte 22, and each 4-byte entry holds an offset and a length. A
// line past the count, or with a zero offset or length, is an empty slot and returns null. A
// non-empty line must start after the directory and end inside the page.
const unsigned char* Storage::line(const unsigned char* p, std::uint32_t pageNo, unsigned lineNo, unsigned& length) {
    const unsigned count = u16(p + 22);
    if (28 + 4u * count > info_.pageSize) damaged(pageNo, "satır dizini sayfaya sığmıyor");
    if (lineNo >= count) return nullptr;
    const unsigned offset = u16(p + 24 + 4 * lineNo);
    length = u16(p + 26 + 4 * lineNo);
    if (offset == 0 || length == 0) return nullptr;
    if (offset < 24 + 4u * count || offset + length > info_.pageSize)
        damaged(pageNo, std::to_string(lineNo) + ". satır sayfanın dışını gösteriyor");
    return p + offset;
}

std::uint64_t Storage::transactionOf(const unsigned char* record, unsigned flags) const {
    std::uint64_t tx = u32(record);
    // Only ODS 12 records with the long-transaction flag carry 16 more bits at byte 14.
    if (info_.odsMajor >= 12 && (flags & kLongTransaction)) tx |= static_cast<std::uint64_t>(u16(record + 14)) << 32;
    return tx;
}

// Reads only the header of the version at the slot. The back pointer (page at 4, line at 8) leads
// to the older version, and the format byte is at 12. An empty slot returns false.
bool Storage::version(Slot slot, VersionHeader& out) {
    const unsigned char* p = page(slot.page, kDataPage);
    unsigned length = 0;
    const unsigned char* r = line(p, slot.page, slot.line, length);
    if (!r) return false;
    if (length < 13) damaged(slot.page, std::to_string(slot.line) + ". kaydın başlığı eksik");
    out.flags = u16(r + 10);
    out.transaction = transactionOf(r, out.flags);
    out.back.page = u32(r + 4);
    out.back.line = u16(r + 8);
    out.format = r[12];
    return true;
}

// Run-length data: a negative count -n repeats the next byte n times, and a positive n copies n
// literal bytes, so 0xFD followed by a blank gives three blanks. Output is appended, not cleared,
// so a record's fragments join up. Any growth past kMaxRecord counts as damage.
void Storage::decompress(const unsigned char* in, std::size_t length, std::vector<unsigned char>& out,
                         std::uint32_t pageNo) {
    const unsigned char* end = in + length;
    while (in < end) {
        const int n = static_cast<signed char>(*in++);
        if (n < 0) {
            if (in >= end) damaged(pageNo, "sıkıştırılmış kayıt yarıda kesilmiş");
            if (out.size() + static_cast<std::size_t>(-n) > kMaxRecord) damaged(pageNo, "kayıt çok uzun");
            out.insert(out.end(), static_cast<std::size_t>(-n), *in++);
        } else {
            if (static_cast<std::size_t>(end - in) < static_cast<std::size_t>(n))
                damaged(pageNo, "sıkıştırılmış kayıt yarıda kesilmiş");
            if (out.size() + static_cast<std::size_t>(n) > kMaxRecord) damaged(pageNo, "kayıt çok uzun");
            out.insert(out.end(), in, in + n);
            in += n;
        }
    }
}

// With no prior, the record itself is decompressed into out. With a prior, the stored bytes are a
// difference record and are applied on top of a copy of prior.
void Storage::versionData(Slot slot, std::vector<unsigned char>& out, const std::vector<unsigned char>* prior) {
    std::vector<unsigned char> differences;
    std::vector<unsigned char>& target = prior ? differences : out;
    target.clear();
    Slot at = slot;
    bool first = true;
    // A fragmented record continues on other pages; a chain longer than the file has pages is a loop.
    for (std::uint64_t hops = 0;; ++hops) {
        // A chain that visits more fragments than the file has pages must revisit some page.
        if (hops > pageCount_) damaged(at.page, "kayıt parçaları bir döngü oluşturuyor");
        const unsigned char* p = page(at.page, kDataPage);
        unsigned length = 0;
        const unsigned char* r = line(p, at.page, at.line, length);
        if (!r) damaged(at.page, std::to_string(at.line) + ". satırda beklenen kayıt parçası yok");
        if (length < 13) damaged(at.page, std::to_string(at.line) + ". kaydın başlığı eksik");
        const unsigned flags = u16(r + 10);
        if (!first && !(flags & kFragment)) damaged(at.page, std::to_string(at.line) + ". satır bir kayıt parçası değil");
        if (flags & kDamaged) damaged(at.page, std::to_string(at.line) + ". kayıt bozuk olarak işaretlenmiş");
        // An incomplete record also carries the next fragment's page and line (at 16 and 20), so
        // its header is 22 bytes. Otherwise the header is 16 bytes for an ODS 12 long transaction
        // and 13 bytes for all other records.
        unsigned header = 13;
        if (flags & kIncomplete) header = 22;
        else if (info_.odsMajor >= 12 && (flags & kLongTransaction)) header = 16;
        if (length < header) damaged(at.page, std::to_string(at.line) + ". kaydın başlığı eksik");
        decompress(r + header, length - header, target, at.page);
        first = false;
        if (!(flags & kIncomplete)) break;
        at.page = u32(r + 16);
        at.line = u16(r + 20);
    }
    if (!prior) return;

    // The differences turn the newer version into the older one. The older one may be the longer (a column
    // dropped in between): its tail then comes as bytes of the differences, past the end of the newer one.
    out = *prior;
    std::size_t pos = 0;
    const unsigned char* d = differences.data();
    const unsigned char* end = d + differences.size();
    // A positive n overwrites n bytes at pos with bytes from the differences, and a negative n
    // keeps -n bytes of prior. The final resize cuts at pos. With prior "ABCDEF", copying "xy" and
    // then skipping 2 gives "xyCD".
    while (d < end) {
        const int n = static_cast<signed char>(*d++);
        if (n > 0) {
            if (end - d < n || pos + n > kMaxRecord) damaged(slot.page, "fark kaydı kayda sığmıyor");
            if (pos + n > out.size()) out.resize(pos + n);
            std::memcpy(out.data() + pos, d, static_cast<std::size_t>(n));
            pos += n;
            d += n;
        } else {
            if (pos + static_cast<std::size_t>(-n) > out.size()) damaged(slot.page, "fark kaydı kayda sığmıyor");
            pos += static_cast<std::size_t>(-n);
        }
    }
    out.resize(pos);
}

std::string Storage::blob(std::uint16_t relation, std::uint64_t number, const std::vector<std::uint32_t>& pointerPages) {
    (void)relation;
    const std::uint64_t dpSeq = number / maxRecords_;
    const unsigned lineNo = static_cast<unsigned>(number % maxRecords_);
    const std::uint64_t ppSeq = dpSeq / dpPerPp_;
    const unsigned slotNo = static_cast<unsigned>(dpSeq % dpPerPp_);
    auto missing = [&](std::uint32_t pageNo) {
        damaged(pageNo, std::to_string(number) + " numaralı blob bulunamadı");
    };
    if (ppSeq >= pointerPages.size()) missing(pointerPages.empty() ? 0 : pointerPages.back());
    const unsigned char* pp = page(pointerPages[ppSeq], kPointerPage);
    // The pointer page holds its slot count at byte 24 and the data page numbers from byte 32. A
    // zero entry is a slot without a page.
    if (slotNo >= u16(pp + 24)) missing(pointerPages[ppSeq]);
    const std::uint32_t dataPage = u32(pp + 32 + 4 * slotNo);
    if (dataPage == 0) missing(pointerPages[ppSeq]);

    const unsigned char* p = page(dataPage, kDataPage);
    unsigned length = 0;
    const unsigned char* h = line(p, dataPage, lineNo, length);
    // A blob header must be at least 28 bytes and carry the blob flag. Level is at byte 12, total
    // length at 20, and segment count at 16, with two length bytes counted per segment.
    if (!h || length < 28 || !(u16(h + 10) & kBlob)) missing(dataPage);
    const unsigned flags = u16(h + 10);
    if (flags & kDamaged) damaged(dataPage, std::to_string(number) + " numaralı blob bozuk olarak işaretlenmiş");
    const unsigned level = h[12];
    const std::uint32_t total = u32(h + 20);
    // What the blob's pages hold: its bytes, and for a blob of segments two bytes of length before each one.
    const std::uint64_t stored = (flags & kStreamBlob) ? total : total + 2ull * u32(h + 16);
    const std::string which = std::to_string(number) + " numaralı blob";
    // Checked before anything is reserved, so a damaged length cannot ask for more memory than the
    // file holds.
    if (level > 0 && stored > pageCount_ * info_.pageSize) damaged(dataPage, which + " dosyadan uzun");
    std::vector<unsigned char> head(h + 28, h + length);  // the page may leave the cache below

    std::string raw;
    if (level > 0) raw.reserve(static_cast<std::size_t>(stored));
    auto appendDataPage = [&](std::uint32_t n) {
        const unsigned char* b = page(n, kBlobPage);
        const unsigned len = u16(b + 24);
        if (28u + len > info_.pageSize) damaged(n, "blob sayfasının uzunluğu sayfayı aşıyor");
        if (raw.size() + len > stored) damaged(n, which + " başlığında yazandan uzun");
        raw.append(reinterpret_cast<const char*>(b + 28), len);
    };
    // Level 0 holds the bytes in the header itself. Level 1 lists blob data pages. Level 2 lists
    // pages that each list data pages. Their numbers are copied out before fetching, since
    // appendDataPage may evict the listing page.
    if (level == 0) {
        raw.assign(head.begin(), head.end());
    } else if (level == 1) {
        for (std::size_t i = 0; i + 4 <= head.size(); i += 4) appendDataPage(u32(head.data() + i));
    } else if (level == 2) {
        for (std::size_t i = 0; i + 4 <= head.size(); i += 4) {
            const std::uint32_t pointerNo = u32(head.data() + i);
            const unsigned char* b = page(pointerNo, kBlobPage);
            const unsigned len = std::min<unsigned>(u16(b + 24), info_.pageSize - 28);
            std::vector<std::uint32_t> pages;
            for (unsigned k = 0; k + 4 <= len; k += 4) pages.push_back(u32(b + 28 + k));
            for (std::uint32_t n : pages) appendDataPage(n);
        }
    } else {
        damaged(dataPage, which + "un düzeyi (" + std::to_string(level) + ") geçersiz");
    }
    // Only paged blobs must fill exactly the stored size. Level 0 is trimmed below instead.
    if (level > 0 && raw.size() != stored) damaged(dataPage, which + "un sayfaları eksik");

    // A stream blob is cut to its declared total, which matters at level 0 where the header may
    // run longer.
    if (flags & kStreamBlob) {
        if (raw.size() > total) raw.resize(total);
        return raw;
    }
    // A segmented blob: each segment carries its length in front of it.
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    // Lengths of 3 then 1, each followed by its bytes "abc" and "d", give "abcd". A trailing
    // single byte is ignored, because the loop needs two bytes for a length.
    while (i + 2 <= raw.size()) {
        const unsigned n = u16(reinterpret_cast<const unsigned char*>(raw.data() + i));
        i += 2;
        if (n > raw.size() - i) damaged(dataPage, which + "un bir parçası eksik");
        out.append(raw, i, n);
        i += n;
    }
    return out;
}

}  // namespace detail
}  // namespace db::gdb
