// Changes to database files the engine has closed, as damage or another engine would leave them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace db::fb {
class Attachment;
}

namespace testsupport {

// Runs the statements in one committed transaction while an older snapshot keeps the versions they replace on
// the pages; gives that transaction's number, for setTransactionState.
std::uint64_t commitOverOlderVersions(db::fb::Attachment& att, const std::vector<std::string>& statements);

// Sets the state of a transaction in the transaction inventory of a database file: 0 active, 1 limbo, 2 dead,
// 3 committed. The oldest interesting transaction of the header is moved back to it, as the engine keeps it
// for every transaction not committed.
void setTransactionState(const std::string& path, std::uint64_t transaction, unsigned state);

// The first pointer page (page type 4) or data page (5) of a relation; 0 when there is none.
std::uint32_t pageOfRelation(const std::string& path, unsigned pageType, unsigned relation);

// Writes bytes into a file at an offset.
void patchFile(const std::string& path, std::uint64_t offset, const std::string& bytes);

}  // namespace testsupport
