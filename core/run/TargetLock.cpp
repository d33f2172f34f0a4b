/*
 * Holds a non-blocking exclusive flock on the target folder's own directory descriptor for the
 * object's lifetime; the destructor unlocks and closes it.
 */
#include "core/run/TargetLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "db/FileSystem.h"

namespace core {

TargetLock::TargetLock(const std::string& folder) {
    const std::string dir = db::fsys::resolve(folder);
    if (!db::fsys::folderExists(dir)) return;
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // LOCK_NB makes a lock held elsewhere fail at once, so busy is reported instead of waiting.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        busy_ = true;
        ::close(fd_);
        fd_ = -1;
    }
}

TargetLock::~TargetLock() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace core
