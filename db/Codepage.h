// Code page conversions. Inside the program text is Windows-1254; these are the edges.
#pragma once

#include <string>

namespace db::codepage {

// Windows-1254 bytes to UTF-8. The few byte values 1254 leaves undefined become '?'.
std::string toUtf8(const std::string& cp1254);

// UTF-8 to Windows-1254. A character 1254 cannot hold becomes '?', so no row is ever dropped for it.
// `lossy` (when given) is set when that happened.
std::string fromUtf8(const std::string& utf8, bool* lossy = nullptr);

// Bytes of a DOS or Windows code page (437, 850, 857, 1252, 1254, ...) to Windows-1254. Characters without a
// 1254 counterpart become '?'; `lossy` reports it. An unknown code page is read as 1252, best effort.
std::string toCp1254(const std::string& bytes, int codePage, bool* lossy = nullptr);

// A DOS (OEM) code page: 437, 850, 852, 857, ...
bool isOem(int codePage);

// The text of a Paradox table labelled `codePage` as the old programs received it from their database engine:
// the engine translated only DOS (OEM) code pages into the Windows code page, so such text is converted
// (a character Windows-1254 lacks becomes '?', reported by `lossy`); text of a table labelled with a Windows
// code page, or with none (version 3.x), reached the program as its raw bytes, which a Turkish Windows reads
// as Windows-1254, and passes through byte for byte.
std::string tableTextToCp1254(const std::string& bytes, int codePage, bool* lossy = nullptr);

// The code page a table labelled `codePage` is shown in: the label when it names a code page this program
// knows, otherwise Windows-1254, the one the program reads the bytes as.
int shownCodePage(int codePage);

// Any of those code pages to UTF-8.
std::string codePageToUtf8(const std::string& bytes, int codePage);

}  // namespace db::codepage
