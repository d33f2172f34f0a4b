// The old databases of one run, read from private copies in the temporary folder (TMPDIR, default /tmp):
// attaching a database writes to its file, and the old installation must stay exactly as it was. A file of
// the version the embedded engine opens is copied as it is; an older one is read by the engine-free reader
// and staged into a new database. Either copy gets an index for each lookup of the request the old database
// lacks. The copies are removed when the run no longer needs them; those of a run killed outright, by the next
// run.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Operator.h"
#include "db/Staging.h"

namespace core {

class SourceCopies {
public:
    explicit SourceCopies(Operator& op) : op_(op) {}
    ~SourceCopies() { clear(); }
    SourceCopies(const SourceCopies&) = delete;
    SourceCopies& operator=(const SourceCopies&) = delete;

    // Empty when a run can read `original`; otherwise the Turkish reason, naming it: a version neither the engine
    // nor the reader reads, a header of an unknown page size or byte order, a file that cannot be read, or
    // (for a file the reader reads) damage to its catalog. A file holding no database header passes: the
    // engine says what it is.
    static std::string refusal(const std::string& original);

    // A copy of `original` the embedded engine opens. The tables, lookups and columns of `what` say what
    // staging copies (its files are set here); the lookups are indexed in a plain copy too. Refuses (throws, with a Turkish message naming the file) a file in use by another
    // program, a version neither the engine nor the reader reads, and damage. A file that does not exist is
    // returned as it is, so that opening it reports it in the database's words.
    std::string make(const std::string& original, const db::StagingRequest& what);
    // The copy is no longer needed.
    void release(const std::string& copy);
    void clear();

    // A message with every copy's path replaced by its original's.
    std::string originals(std::string message) const;
    // What the reader met that the operator should know, Turkish, each once.
    const std::vector<std::string>& notes() const { return notes_; }

    // Parameter lines for the attachment that creates a staged copy.
    std::vector<std::string> params;

private:
    std::string folder(const std::string& sourcePath);

    Operator& op_;
    std::string folder_;
    int lock_ = -1;  // held while the folder is in use (see removeAbandonedCopies)
    std::vector<std::pair<std::string, std::string>> copies_;  // copy, original
    std::vector<std::string> notes_;
    int made_ = 0;
};

}  // namespace core
