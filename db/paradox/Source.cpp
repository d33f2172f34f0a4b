/*
 * Two read-only byte sources sit behind the Source interface: one reads an open file descriptor
 * with pread, the other copies out of a string held in memory. Both return false from read when
 * contains rejects the requested range, so callers get a yes/no answer instead of a partial
 * buffer. openFile opens the path read-only, refuses anything that is not a regular file, and
 * fixes the size at open time. Its errors are thrown as Error, with a Turkish sentence first and
 * the English detail after "\r\n"; memorySource just wraps bytes and a display name.
 */
#include "db/paradox/Source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "db/paradox/Table.h"

namespace db::paradox {

namespace {

class FileSource final : public Source {
public:
    // Takes ownership of `fd`, which the destructor closes; copying is deleted so the descriptor
    // is closed exactly once.
    FileSource(int fd, std::uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }
    const std::string& name() const override { return path_; }

    bool read(std::uint64_t offset, void* out, std::size_t n) const override {
        if (!contains(offset, n)) return false;
        auto* p = static_cast<char*>(out);
        // pread may return fewer bytes than asked for, so the loop advances the buffer and offset
        // until all `n` bytes are in. A zero return means the file ended early.
        while (n > 0) {
            // pread takes an explicit offset and does not move a shared file position, so const
            // reads do not depend on the order of earlier calls.
            ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
            // A read interrupted by a signal is retried rather than reported as a failure.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // the file shrank under us, or an I/O error
            p += got;
            n -= static_cast<std::size_t>(got);
            offset += static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
    std::string path_;
};

class MemorySource final : public Source {
public:
    MemorySource(std::string bytes, std::string name) : bytes_(std::move(bytes)), name_(std::move(name)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    const std::string& name() const override { return name_; }
    bool read(std::uint64_t offset, void* out, std::size_t n) const override {
        if (!contains(offset, n)) return false;
        // A zero-length read succeeds without touching `out`.
        if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }

private:
    std::string bytes_, name_;
};

}  // namespace

std::unique_ptr<Source> openFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once, because building the messages below may change it.
        int err = errno;
        // A missing file gets its own message; every other open failure carries strerror's text.
        if (err == ENOENT) throw Error(path + " dosyası bulunamadı.\r\n" + path + ": file not found");
        throw Error(path + " dosyası okunmak üzere açılamadı.\r\n" + path + ": cannot be opened for reading (" +
                    std::strerror(err) + ")");
    }
    struct stat st{};
    // fstat runs on the opened descriptor rather than on the path, so the check applies to the
    // very file that was opened. A directory or device is refused, and the descriptor is closed
    // here because no FileSource owns it yet.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(path + " okunamadı: bir dosya değil.\r\n" + path + ": not a regular file");
    }
    // The size is taken once. If the file later shrinks, read stops at the short pread and returns
    // false.
    return std::make_unique<FileSource>(fd, static_cast<std::uint64_t>(st.st_size), path);
}

std::unique_ptr<Source> memorySource(std::string bytes, std::string name) {
    return std::make_unique<MemorySource>(std::move(bytes), std::move(name));
}

}  // namespace db::paradox
