// The one entry point both the libFuzzer target and the plain replay driver feed with an old database file.
// Input layout: chunks of a sparse file, each 4 bytes little-endian file offset, 2 bytes little-endian length,
// then that many bytes; the rest of the file is zeros. A database's pages are mostly zeros and the reader
// touches a few dozen of them, so a whole database fits into an input of some tens of KB.
#pragma once

#include <cstddef>
#include <cstdint>

int fuzzGdbOne(const std::uint8_t* data, std::size_t size);
