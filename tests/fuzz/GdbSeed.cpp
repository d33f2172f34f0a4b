// Makes a seed of the old-database fuzz target from a database file: the pages the reader reads when it reads
// everything (found by watching its reads), as chunks of their non-zero bytes (FuzzGdb.h).
//   gdb_fuzz_seed DATABASE SEED
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <vector>

#include "FuzzGdb.h"

namespace {
std::set<std::pair<std::uint64_t, std::size_t>> reads;
}

// Every read of the reader passes here first: this program's own definition comes before the C library's.
extern "C" ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
    reads.emplace(static_cast<std::uint64_t>(offset), count);
    return static_cast<ssize_t>(::syscall(SYS_pread64, fd, buf, count, offset));
}
extern "C" ssize_t pread(int fd, void* buf, size_t count, off_t offset) { return pread64(fd, buf, count, offset); }

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gdb_fuzz_seed DATABASE SEED\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 1024) return 1;
    // Read the file as the fuzz target reads an input: through the one entry point, here with the whole file.
    std::vector<std::uint8_t> whole;
    for (std::size_t at = 0; at < file.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, file.size() - at);
        for (int k = 0; k < 4; ++k) whole.push_back(static_cast<std::uint8_t>(at >> (8 * k)));
        whole.push_back(static_cast<std::uint8_t>(n & 0xFF));
        whole.push_back(static_cast<std::uint8_t>(n >> 8));
        whole.insert(whole.end(), file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + n));
    }
    reads.clear();
    fuzzGdbOne(whole.data(), whole.size());

    std::set<std::uint64_t> touched;  // byte ranges rounded out to whole pages
    const unsigned pageSize = file[16] | (file[17] << 8);
    for (const auto& [offset, count] : reads)
        for (std::uint64_t p = offset / pageSize; p * pageSize < offset + count; ++p) touched.insert(p);
    std::vector<std::uint8_t> seed;
    for (std::uint64_t p : touched) {
        const std::size_t begin = static_cast<std::size_t>(p * pageSize);
        const std::size_t end = std::min<std::size_t>(begin + pageSize, file.size());
        std::size_t i = begin;
        while (i < end) {
            if (!file[i]) {
                ++i;
                continue;
            }
            // A run of non-zero bytes, bridging gaps of fewer zeros than a chunk header costs.
            std::size_t j = i, zeros = 0;
            while (j < end && zeros < 8) {
                zeros = file[j] ? 0 : zeros + 1;
                ++j;
            }
            j -= zeros;
            for (int k = 0; k < 4; ++k) seed.push_back(static_cast<std::uint8_t>(i >> (8 * k)));
            seed.push_back(static_cast<std::uint8_t>((j - i) & 0xFF));
            seed.push_back(static_cast<std::uint8_t>((j - i) >> 8));
            seed.insert(seed.end(), file.begin() + static_cast<long>(i), file.begin() + static_cast<long>(j));
            i = j;
        }
    }
    // A zero at the end of the last page read, so that the file holds it whole.
    if (!touched.empty()) {
        const std::uint64_t last = (*touched.rbegin() + 1) * pageSize - 1;
        for (int k = 0; k < 4; ++k) seed.push_back(static_cast<std::uint8_t>(last >> (8 * k)));
        seed.insert(seed.end(), {1, 0, 0});
    }
    std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    std::cout << argv[1] << ": " << touched.size() << " pages read, seed of " << seed.size() << " bytes\n";
    return 0;
}
