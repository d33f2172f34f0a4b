#include "core/run/SourceCopies.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <stdexcept>

#include "db/Codepage.h"
#include "db/Connection.h"
#include "db/FileSystem.h"
#include "db/Staging.h"
#include "db/fb/Firebird.h"
#include "db/gdb/Database.h"

namespace core {

namespace {

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The lock a file is held under while it is read: an old database still attached by another program is
// locked by its engine, and reading it now could catch it half-written.
class ReadLock {
public:
    ReadLock(const std::string& path, const std::string& original) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        if (::flock(fd_, LOCK_SH | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
            throw std::runtime_error(original +
                                     " veritabanı başka bir program tarafından kullanılıyor.\r\n"
                                     "Lütfen eski programı kapatıp Upgrade işlemini yeniden başlatınız.");
        }
    }
    ~ReadLock() {
        if (fd_ < 0) return;
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    bool opened() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

constexpr const char* kFolderPrefix = "selvanto-kaynak-";
constexpr const char* kLockName = "kilit";

// A run killed outright (a power cut, SIGKILL) leaves its copies of the old databases behind. Each run's folder
// holds a lock file its run keeps locked; a folder whose lock can be taken belongs to no living run, and its
// copies are removed. A folder without a lock file is left alone.
void removeAbandonedCopies(const std::string& tmp) {
    DIR* dir = ::opendir(tmp.c_str());
    if (!dir) return;
    while (const dirent* e = ::readdir(dir)) {
        if (std::string(e->d_name).rfind(kFolderPrefix, 0) != 0) continue;
        const std::string folder = db::fsys::join(tmp, e->d_name);
        const int lock = ::open(db::fsys::join(folder, kLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0) continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            if (DIR* inner = ::opendir(folder.c_str())) {
                while (const dirent* f = ::readdir(inner))
                    if (f->d_name[0] != '.') ::unlink(db::fsys::join(folder, f->d_name).c_str());
                ::closedir(inner);
            }
            ::rmdir(folder.c_str());
        }
        ::close(lock);
    }
    ::closedir(dir);
}

}  // namespace

std::string SourceCopies::folder(const std::string& sourcePath) {
    if (!folder_.empty()) return folder_;
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string tmp = tmpdir && *tmpdir ? tmpdir : "/tmp";
    removeAbandonedCopies(tmp);
    std::string tmpl = db::fsys::join(tmp, std::string(kFolderPrefix) + "XXXXXX");
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data()))
        throw std::runtime_error(tmpl + " geçici klasörü oluşturulamadı.\r\n" + std::strerror(errno));
    folder_ = buf.data();
    // The lock is taken before its file gets its name, so that no other run ever finds it unlocked.
    const std::string unnamed = db::fsys::join(folder_, ".kilit");
    lock_ = ::open(unnamed.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock_ >= 0 && (::flock(lock_, LOCK_EX) != 0 || ::rename(unnamed.c_str(), db::fsys::join(folder_, kLockName).c_str()) != 0)) {
        ::close(lock_);
        ::unlink(unnamed.c_str());
        lock_ = -1;
    }
    // As accessible as the old data folder itself, no more: a database server reading the copies runs under
    // its own user.
    struct stat st{};
    const std::string parent = sourcePath.substr(0, sourcePath.find_last_of('/') + 1);
    if (::stat(parent.empty() ? "." : parent.c_str(), &st) == 0) ::chmod(folder_.c_str(), st.st_mode & 0755);
    return folder_;
}

std::string SourceCopies::refusal(const std::string& original) {
    const std::string path = db::fsys::resolve(original);
    if (!db::fsys::fileExists(path)) return {};  // opening it reports it, as it always has
    auto named = [&](std::string text) {
        for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at + original.size()))
            text.replace(at, path.size(), original);
        return text;
    };
    try {
        const db::gdb::FileInfo info = db::gdb::probe(path);
        if (std::string refused = db::gdb::refusal(info, original); !refused.empty()) return refused;
        // The reader reads the catalog now, so that damage there stops the run before anything is written;
        // damage in a table's own pages stops it when the table is read, naming file and page just the same.
        if (db::gdb::readByReader(info)) db::gdb::Database catalog(path);
    } catch (const db::gdb::NotADatabase&) {
        return {};
    } catch (const db::gdb::Error& e) {
        return named(e.what());
    }
    return {};
}

std::string SourceCopies::make(const std::string& original, const db::StagingRequest& what) {
    const std::string path = db::fsys::resolve(original);
    ReadLock lock(path, original);
    if (!lock.opened()) return original;  // the attach reports a missing or unreadable file in its own words

    db::gdb::FileInfo info;
    bool known = true;
    try {
        info = db::gdb::probe(path);
    } catch (const db::gdb::NotADatabase&) {
        known = false;  // not a database header at all: the engine, opening a copy, says what it is
    }
    const std::string name = baseName(original);
    const std::string dir = folder(path);
    if (!known || !db::gdb::readByReader(info)) {
        const std::string copy = db::fsys::join(dir, std::to_string(made_++) + ".gdb");
        struct stat st{};
        const std::uint64_t megabytes = ::stat(path.c_str(), &st) == 0 ? (static_cast<std::uint64_t>(st.st_size) + (1 << 20) - 1) >> 20 : 0;
        op_.setProgressUnit("MB");
        op_.setProgressMax(static_cast<int>(std::min<std::uint64_t>(megabytes, 1u << 30)));
        op_.setProgressPosition(0);
        op_.setProgressText("Eski veritabanı kopyalanıyor: " + name);
        const bool copied = db::fsys::copyFile(path, copy, [&](std::uint64_t done, std::uint64_t) {
            op_.setProgressPosition(static_cast<int>(std::min<std::uint64_t>(done >> 20, 1u << 30)));
            op_.processMessages();
        });
        op_.setProgressUnit("kayıt");
        if (!copied)
            throw std::runtime_error(original + " dosyası okunmak üzere " + dir +
                                     " klasörüne kopyalanamadı.\r\nLütfen geçici klasörde yer olduğunu kontrol ediniz.");
        copies_.emplace_back(copy, original);
        // The statements per card look rows up by columns the old database need not index; without an index
        // each of them would read a whole table. The copy is ours, the original stays as it was.
        if (known) {
            try {
                db::indexLookups(copy, what.lookups, params);
            } catch (const db::fb::Error&) {
                // The copy does not open: the run's own attach says why, in the database's words.
            }
        }
        return copy;
    }

    const std::string refused = db::gdb::refusal(info, original);
    if (!refused.empty()) throw db::gdb::Error(refused);
    const std::string copy = db::fsys::join(dir, std::to_string(made_++) + ".fdb");
    db::StagingRequest request = what;
    request.source = path;
    request.target = copy;
    request.params = params;
    db::StagingProgress progress;
    // Two workers read tables side by side, so the bar counts the rows of the whole database and the text names
    // the table begun last; the unit says so, lest the count be taken for that table's.
    bool started = false;
    progress.table = [&](const std::string& table, std::uint64_t rows) {
        if (!started) {
            started = true;
            op_.setProgressUnit("kayıt, tüm veritabanı");
            op_.setProgressMax(static_cast<int>(std::min<std::uint64_t>(rows, 1u << 30)));
            op_.setProgressPosition(0);
        }
        op_.setProgressText("Eski veritabanı okunuyor: " + db::codepage::toUtf8(table));
    };
    progress.row = [&](std::uint64_t done) {
        op_.setProgressPosition(static_cast<int>(std::min<std::uint64_t>(done, 1u << 30)));
        op_.processMessages();
    };
    copies_.emplace_back(copy, original);
    db::StagingResult result;
    struct UnitBack {
        core::Operator& op;
        ~UnitBack() { op.setProgressUnit("kayıt"); }
    } unitBack{op_};
    try {
        result = db::stageOldDatabase(request, progress);
    } catch (const db::gdb::Error& e) {
        // The reader names the file by the path it was given; the operator knows it by the original's.
        std::string text = e.what();
        for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at + original.size()))
            text.replace(at, path.size(), original);
        throw db::gdb::Error(text);
    } catch (const db::fb::Error& e) {
        throw db::PlacedError(original + " veritabanı okunurken geçici klasördeki (" + dir + ") kopyasına yazılamadı.",
                              e.what(), e.sqlcode());
    }
    // As accessible as the old file itself, like a plain copy: a database server reading it runs as its own user.
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) ::chmod(copy.c_str(), st.st_mode & 0666);
    for (const auto& note : result.notes) {
        std::string text = note;
        for (auto at = text.find(path); at != std::string::npos; at = text.find(path, at + original.size()))
            text.replace(at, path.size(), original);
        if (std::find(notes_.begin(), notes_.end(), text) == notes_.end()) notes_.push_back(text);
    }
    return copy;
}

void SourceCopies::release(const std::string& copy) {
    auto it = std::find_if(copies_.begin(), copies_.end(), [&](const auto& c) { return c.first == copy; });
    if (it == copies_.end()) return;
    ::unlink(it->first.c_str());
    copies_.erase(it);
}

void SourceCopies::clear() {
    for (const auto& [copy, original] : copies_) ::unlink(copy.c_str());
    copies_.clear();
    if (lock_ >= 0) {
        ::unlink(db::fsys::join(folder_, kLockName).c_str());
        ::close(lock_);
        lock_ = -1;
    }
    if (!folder_.empty()) ::rmdir(folder_.c_str());
    folder_.clear();
}

std::string SourceCopies::originals(std::string text) const {
    for (const auto& [copy, original] : copies_)
        for (auto at = text.find(copy); at != std::string::npos; at = text.find(copy, at + original.size()))
            text.replace(at, copy.size(), original);
    return text;
}

}  // namespace core
