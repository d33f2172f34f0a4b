/*
 * Turns a table's catalog description and its decoded rows into the text lines of a dump.
 * headerLine names each column with an SQL type built by sqlType, and rowLine renders each cell
 * according to its column's physical storage type. Text passes through textToUtf8, which converts
 * by the code page of the column's character set. CHAR, VARCHAR, dates and times go through
 * toValue first, so padding is stripped and calendar values arrive split as a client would get
 * them; integers and floats are formatted here straight from the raw cell.
 */
#include "db/gdb/Dump.h"

#include <cstdio>
#include <cstdlib>

#include "db/Codepage.h"
#include "db/Value.h"

namespace db::gdb::dump {

namespace {

// Writes an unscaled integer as exact decimal text by moving the point, with no floating point
// involved. For example, (-12345, -2) gives "-123.45", (5, -3) is zero-padded to "0005" and then
// gives "0.005", and (7, 2) gives "700".
std::string decimal(std::int64_t raw, int scale) {
    const bool negative = raw < 0;
    // The magnitude is negated as an unsigned value, so the most negative 64-bit value still has a
    // representable magnitude.
    std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(raw) : static_cast<unsigned long long>(raw));
    if (scale < 0) {
        const auto places = static_cast<std::size_t>(-scale);
        if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
        digits.insert(digits.size() - places, ".");
    } else if (scale > 0) {
        digits.append(static_cast<std::size_t>(scale), '0');
    }
    return negative ? "-" + digits : digits;
}

}  // namespace

// Tries 1 to 9 significant digits and stops at the first text that strtof reads back as the same
// float; 0.1f stops at "0.1". Nine digits is enough for any float, and if no earlier precision
// matches, the nine-digit form is what stays in buf.
std::string floatText(float f) {
    char buf[32];
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return buf;
}

// The fraction is printed as four digits, so a fraction of 5 gives "12:00:00.0005".
std::string clockText(const Time& t) {
    char buf[32];
    if (t.fraction)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%04d", t.hour, t.minute, t.second, t.fraction);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}


// UTF-8 sets pass unchanged, sets mapped to 1254 take the default converter, and every other code
// page uses its own table.
std::string textToUtf8(const std::string& bytes, int charset) {
    const int page = charsetCodePage(charset);
    if (page == kUtf8) return bytes;
    return page == 1254 ? codepage::toUtf8(bytes) : codepage::codePageToUtf8(bytes, page);
}

std::string sqlType(const Column& c) {
    const std::string cs = charsetName(c.charset);
    const std::string set = cs.empty() ? std::string() : " CHARACTER SET " + cs;
    // The length in characters is preferred; when the catalog gives none, the byte length is used
    // instead.
    const int chars = c.charLength ? c.charLength : c.length;
    // An exact type whose scale is not negative and has no NUMERIC/DECIMAL sub-type keeps its
    // integer name. Otherwise a missing precision falls back to the type's maximum, so an INTEGER
    // with scale -2, sub-type 1 and precision 0 becomes "NUMERIC(9,2)".
    auto exact = [&](const char* whole, int maxPrecision) {
        if (c.scale >= 0 && c.subType == 0) return std::string(whole);
        int p = c.precision > 0 ? c.precision : maxPrecision;
        return std::string(c.subType == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(p) + "," +
               std::to_string(-c.scale) + ")";
    };
    switch (c.fieldType) {
        case 7: return exact("SMALLINT", 4);
        case 8: return exact("INTEGER", 9);
        case 9:
        case 16: return exact("BIGINT", 18);
        case 10: return "FLOAT";
        case 11:
        case 27: return "DOUBLE PRECISION";
        case 12: return "DATE";
        case 13: return "TIME";
        case 35: return "TIMESTAMP";
        case 14: return "CHAR(" + std::to_string(chars) + ")" + set;
        case 37:
        case 40: return "VARCHAR(" + std::to_string(chars) + ")" + set;
        case 23: return "BOOLEAN";
        case 261: {
            std::string t = "BLOB SUB_TYPE " + std::to_string(c.subType);
            if (c.segmentLength) t += " SEGMENT SIZE " + std::to_string(c.segmentLength);
            if (c.subType == 1) t += set;
            return t;
        }
        default: return "TYPE" + std::to_string(c.fieldType);
    }
}

// Array columns get the element type followed by "[]", although their cells always print as NULL.
static std::string columnType(const Column& c) {
    return c.array ? sqlType(c) + "[]" : sqlType(c);
}

std::string headerLine(const FileInfo& info, const Table& table, std::uint64_t records) {
    std::string line = "# " + std::to_string(records) + " records; ODS " + info.version() + " table " +
                       codepage::toUtf8(table.name) + " columns ";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (i) line += ',';
        line += codepage::toUtf8(table.columns[i].name) + ":" + columnType(table.columns[i]);
    }
    return line;
}

// Stops at whichever is shorter, the columns or the cells. Integers use physicalScale, the scale
// of the stored format, so values keep the digits they were written with.
std::string rowLine(const Table& table, const std::vector<Cell>& row) {
    std::string line;
    for (std::size_t i = 0; i < table.columns.size() && i < row.size(); ++i) {
        if (i) line += '|';
        const Column& c = table.columns[i];
        const Cell& cell = row[i];
        if (cell.null) {
            line += "NULL";
            continue;
        }
        switch (c.physical) {
            case Physical::SmallInt:
            case Physical::Integer:
            case Physical::BigInt: line += decimal(cell.integer, c.physicalScale); break;
            case Physical::Boolean: line += cell.integer ? "T" : "F"; break;
            case Physical::Float: line += floatText(static_cast<float>(cell.real)); break;
            case Physical::Double: line += formatNumber(cell.real); break;
            case Physical::Char:
            case Physical::Varchar: line += db::escapeDumpText(textToUtf8(std::get<std::string>(toValue(c, cell)), c.charset)); break;
            case Physical::Blob:
                if (c.subType == 1) line += db::escapeDumpText(textToUtf8(cell.bytes, c.charset));
                else line += "<" + std::to_string(cell.bytes.size()) + " bytes>";
                break;
            case Physical::Date: line += formatDate(std::get<Date>(toValue(c, cell))); break;
            case Physical::Time: line += clockText(std::get<Time>(toValue(c, cell))); break;
            case Physical::Timestamp: {
                const auto ts = std::get<Timestamp>(toValue(c, cell));
                line += formatDate(ts.date) + " " + clockText(ts.time);
                break;
            }
            case Physical::Unsupported: line += "NULL"; break;
        }
    }
    return line;
}

}  // namespace db::gdb::dump
