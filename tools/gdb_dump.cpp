// gdb-dump: looks into an old InterBase/Firebird database file without a database engine.
//   gdb-dump --info FILE          on-disk structure, page size and the tables with their row counts
//   gdb-dump FILE TABLE           a table, one row a line, in paradox-dump's format
//   gdb-dump --generators FILE    NAME=VALUE, one generator a line
// The file is opened read-only; nothing is written, locked or attached.
// Exit status: 0 done, 1 the file or table cannot be read, 2 wrong usage.
#include <iostream>
#include <string>
#include <vector>

#include "db/Codepage.h"
#include "db/gdb/Database.h"
#include "db/gdb/Dump.h"

namespace {

int usage(std::ostream& out, int status) {
    out << "usage: gdb-dump --info FILE\n"
           "       gdb-dump FILE TABLE\n"
           "       gdb-dump --generators FILE\n";
    return status;
}

void notes(const db::gdb::Database& db) {
    for (const auto& n : db.notes()) std::cerr << "gdb-dump: " << db::codepage::toUtf8(n) << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) return usage(std::cout, 0);
    if (args.size() != 2) return usage(std::cerr, 2);
    try {
        if (args[0] == "--info") {
            db::gdb::Database db(args[1]);
            const auto& info = db.info();
            std::cout << "ODS " << info.version() << (info.firebird ? " (Firebird)" : "") << ", page size "
                      << info.pageSize << ", dialect " << (info.dialect3 ? 3 : 1) << '\n';
            for (const auto& t : db.tables())
                std::cout << db::codepage::toUtf8(t.name) << ' ' << db.count(t) << '\n';
            notes(db);
        } else if (args[0] == "--generators") {
            db::gdb::Database db(args[1]);
            for (const auto& g : db.generators()) std::cout << db::codepage::toUtf8(g.name) << '=' << g.value << '\n';
        } else {
            db::gdb::Database db(args[0]);
            const std::string name = db::codepage::fromUtf8(args[1]);
            const db::gdb::Table* t = db.table(name);
            if (!t) {
                std::cerr << "gdb-dump: " << args[0] << ": " << args[1] << " tablosu yok\n";
                return 1;
            }
            std::vector<std::string> lines;
            std::vector<db::gdb::Cell> row;
            auto cursor = db.rows(*t);
            std::cout << db::gdb::dump::headerLine(db.info(), *t, db.count(*t)) << '\n';
            while (cursor.next(row)) std::cout << db::gdb::dump::rowLine(*t, row) << '\n';
            notes(db);
        }
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "gdb-dump: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
