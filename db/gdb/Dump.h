// The text form of an old database's table that gdb-dump prints and the tests compare with, in the format of
// paradox-dump: one line per row, '|' between columns, NULL for a NULL, text in UTF-8 with \ | CR LF TAB
// escaped, exact decimals for NUMERIC/DECIMAL, shortest round-trip form for FLOAT/DOUBLE, dates YYYY-MM-DD,
// times HH:MM:SS (with .ffff when the ten-thousandths are not zero), binary blobs as <N bytes>.
#pragma once

#include <string>
#include <vector>

#include "db/gdb/Database.h"

namespace db::gdb::dump {

// "# N records; ODS 11.2 table NAME columns NAME:TYPE,..."
std::string headerLine(const FileInfo& info, const Table& table, std::uint64_t records);

std::string rowLine(const Table& table, const std::vector<Cell>& row);

// The shortest text that reads back as the same single-precision number.
std::string floatText(float f);
// HH:MM:SS, with .ffff when the ten-thousandths are not zero.
std::string clockText(const Time& t);

// Text of a column's character set in UTF-8 (NONE and unknown sets are read as Windows-1254).
std::string textToUtf8(const std::string& bytes, int charset);

// "VARCHAR(30) CHARACTER SET WIN1254", "NUMERIC(9,2)", "BLOB SUB_TYPE 1 SEGMENT SIZE 80 CHARACTER SET NONE".
std::string sqlType(const Column& column);

}  // namespace db::gdb::dump
