#include "db/Codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace db::codepage {

namespace {

// The DOS code pages the old database engine had language drivers for.
constexpr int kOem[] = {437, 737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 864, 865, 866, 869};

bool known(int codePage) { return isOem(codePage) || (codePage >= 1250 && codePage <= 1258); }

std::string iconvName(int codePage) {
    return "CP" + std::to_string(known(codePage) ? codePage : 1252);  // 1252: the Windows default of the old tools
}

// Converts with iconv; an input byte or character the target cannot hold becomes '?', so text is never
// silently shortened.
std::string convert(const std::string& in, const char* from, const char* to, bool* lossy) {
    if (lossy) *lossy = false;
    if (in.empty()) return {};
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    std::string out;
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one input character and mark it.
            if (lossy) *lossy = true;
            out.push_back('?');
            // Skip a whole UTF-8 sequence when the input is UTF-8, otherwise one byte.
            size_t skip = 1;
            if (std::string(from) == "UTF-8") {
                unsigned char c = static_cast<unsigned char>(*src);
                if (c >= 0xF0) skip = 4;
                else if (c >= 0xE0) skip = 3;
                else if (c >= 0xC0) skip = 2;
                if (skip > srcLeft) skip = srcLeft;
            }
            src += skip;
            srcLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

bool isOem(int codePage) {
    for (int cp : kOem)
        if (cp == codePage) return true;
    return false;
}

std::string toUtf8(const std::string& cp1254) { return convert(cp1254, "CP1254", "UTF-8", nullptr); }

std::string fromUtf8(const std::string& utf8, bool* lossy) { return convert(utf8, "UTF-8", "CP1254", lossy); }

std::string toCp1254(const std::string& bytes, int codePage, bool* lossy) {
    if (codePage == 1254) {
        if (lossy) *lossy = false;
        return bytes;
    }
    std::string name = iconvName(codePage);
    return convert(bytes, name.c_str(), "CP1254", lossy);
}

std::string tableTextToCp1254(const std::string& bytes, int codePage, bool* lossy) {
    if (isOem(codePage)) return toCp1254(bytes, codePage, lossy);
    if (lossy) *lossy = false;
    return bytes;
}

int shownCodePage(int codePage) { return known(codePage) ? codePage : 1254; }

std::string codePageToUtf8(const std::string& bytes, int codePage) {
    std::string name = iconvName(codePage);
    return convert(bytes, name.c_str(), "UTF-8", nullptr);
}

}  // namespace db::codepage
