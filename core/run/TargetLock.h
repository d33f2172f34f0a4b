// One run per target DATA folder at a time: the run holds the folder itself locked while it works, so that a
// second run on it (two batch commands, or the window and a batch command) is refused before it writes
// anything. Nothing is written for the lock: the lock ends with the process that holds it, however it ends.
#pragma once

#include <string>

namespace core {

class TargetLock {
public:
    // Takes the lock on `folder` (as typed). A folder that does not exist is not locked and not busy: the
    // registry check reports it.
    explicit TargetLock(const std::string& folder);
    ~TargetLock();
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    // Another run holds the folder.
    bool busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

}  // namespace core
