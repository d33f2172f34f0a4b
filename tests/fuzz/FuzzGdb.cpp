#include "FuzzGdb.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/gdb/Database.h"
#include "db/gdb/Dump.h"

namespace {

// Files larger than this are cut: enough for the seeds' page numbers, small enough to stay fast.
constexpr std::uint64_t kMaxFile = 4u << 20;

// Reads everything a run and gdb-dump read. Errors are the expected answer to most inputs; anything else (a
// crash, a sanitizer report, a hang, an exception of another kind) is a finding.
void readAll(const std::string& path) {
    db::gdb::Database db(path);
    for (const auto& t : db.tables()) {
        std::uint64_t counted = 0;
        bool countable = true;
        try {
            counted = db.count(t);
        } catch (const db::gdb::Error&) {
            countable = false;
        }
        std::uint64_t delivered = 0;
        std::vector<db::gdb::Cell> row;
        auto cursor = db.rows(t);
        while (cursor.next(row)) {
            ++delivered;
            (void)db::gdb::dump::rowLine(t, row);
            for (std::size_t i = 0; i < t.columns.size() && i < row.size(); ++i)
                (void)db::gdb::toValue(t.columns[i], row[i]);
        }
        // The count promised must be the count delivered.
        if (countable && counted != delivered) __builtin_trap();
        (void)db::gdb::dump::headerLine(db.info(), t, delivered);
    }
    (void)db.generators();
    (void)db.indexes();
    (void)db.notes();
}

}  // namespace

int fuzzGdbOne(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("fuzz.gdb", MFD_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t pos = 0;
    while (pos + 6 <= size) {
        std::uint64_t offset = static_cast<std::uint64_t>(data[pos]) | (static_cast<std::uint64_t>(data[pos + 1]) << 8) |
                               (static_cast<std::uint64_t>(data[pos + 2]) << 16) |
                               (static_cast<std::uint64_t>(data[pos + 3]) << 24);
        std::size_t length = static_cast<std::size_t>(data[pos + 4]) | (static_cast<std::size_t>(data[pos + 5]) << 8);
        pos += 6;
        length = std::min(length, size - pos);
        offset %= kMaxFile;
        const std::size_t fits = static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxFile - offset));
        if (fits && ::pwrite(fd, data + pos, fits, static_cast<off_t>(offset)) < 0) break;
        pos += length;
    }
    try {
        readAll("/proc/self/fd/" + std::to_string(fd));
    } catch (const db::gdb::Error&) {
    }
    ::close(fd);
    return 0;
}

#ifdef GDB_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return fuzzGdbOne(data, size); }
#endif
