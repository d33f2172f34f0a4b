// Helpers of the reader's tests: a table as the reader delivers it and as the embedded engine delivers it, in
// the one text form both are compared in, and databases made by the engine with the settings the tests need.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/fb/Firebird.h"
#include "FbTestDb.h"
#include "OldFiles.h"
#include "db/gdb/Database.h"

namespace gdbtest {

using testsupport::fileBytes;
using testsupport::commitOverOlderVersions;
using testsupport::setTransactionState;

// Every row of a table as the reader delivers it: db::gdb::dump's line, then for each binary blob a
// fingerprint of its bytes (the dump shows only their count).
std::vector<std::string> readerRows(db::gdb::Database& db, const db::gdb::Table& table);

// The same rows as the engine delivers them (no transliteration: a NONE connection), in natural order, which
// is the reader's storage order. Columns the reader cannot deliver (computed, arrays) are NULL on both sides.
std::vector<std::string> engineRows(const std::string& path, const db::gdb::Table& table);

// User generators with their values, "NAME=VALUE", by name.
std::vector<std::string> readerGenerators(db::gdb::Database& db);
std::vector<std::string> engineGenerators(const std::string& path);

// User tables of a database as the engine lists them, by name.
std::vector<std::string> engineTables(const std::string& path);

// A new database; statements go through `exec` in dialect `dialect`.
struct NewDatabase {
    unsigned pageSize = 4096;
    unsigned dialect = 3;
    std::string charset = "NONE";
};
std::unique_ptr<db::fb::Attachment> create(const std::string& path, const NewDatabase& how = {});
std::unique_ptr<db::fb::Attachment> attach(const std::string& path, const std::string& lcCtype = "UTF8");

// Runs statements, each in the given transaction.
void exec(db::fb::Attachment& att, db::fb::Transaction& tr, const std::vector<std::string>& sql, unsigned dialect = 3);
// Runs statements, each in a transaction of its own, committed.
void exec(db::fb::Attachment& att, const std::vector<std::string>& sql, unsigned dialect = 3);

// Runs `sql` (an INSERT with the parameters ID INTEGER, then a blob) with a stream blob of `bytes`, the kind
// some client libraries write instead of a blob of segments.
void insertStreamBlob(db::fb::Attachment& att, db::fb::Transaction& tr, const std::string& sql, int id,
                      const std::string& bytes);

// A text without runs of one byte, so that the engine's run-length compression leaves it as long as it is;
// the same for the same seed.
std::string incompressible(std::size_t length, unsigned seed);

// The statements of an isql script: comments dropped, SET TERM followed, isql's own commands (SET, COMMIT,
// CREATE DATABASE) left out.
std::vector<std::string> isqlStatements(const std::string& script);

}  // namespace gdbtest
