#include "db/FileSystem.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace db::fsys {

namespace {

// Case-insensitive comparison of UTF-8 names, as Windows found the old installations' files: ASCII letters
// fold, and so do the Latin-1 letters (ç/Ç, ö/Ö, ü/Ü, ...) and the Turkish ğ/Ğ and ş/Ş. The four i's are one
// letter here (i/I of the ASCII rule, ı/I and i/İ of the Turkish one), so a name typed by either rule is
// found. Every other byte compares exactly.
std::string fold(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const unsigned char n = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c < 0x80) {
            out.push_back(static_cast<char>(std::tolower(c)));
        } else if (c == 0xC3 && n >= 0x80 && n <= 0x9E && n != 0x97) {  // À..Þ without ×
            out += {static_cast<char>(c), static_cast<char>(n + 0x20)};
            ++i;
        } else if ((c == 0xC4 || c == 0xC5) && n == 0x9E) {  // Ğ, Ş
            out += {static_cast<char>(c), static_cast<char>(0x9F)};
            ++i;
        } else if (c == 0xC4 && (n == 0xB0 || n == 0xB1)) {  // İ, ı
            out.push_back('i');
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

bool isDir(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
    struct stat st{};
    return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

char separator() { return '/'; }

std::string foldName(const std::string& name) { return fold(name); }

std::string normalizeTyped(const std::string& typed) {
    std::string out = typed;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string join(const std::string& folder, const std::string& name) {
    return normalizeTyped(folder) + separator() + normalizeTyped(name);
}

std::string resolve(const std::string& path) {
    std::string p = normalizeTyped(path);
    if (p.empty() || exists(p)) return p;
    std::vector<std::string> parts;
    std::string current;
    bool absolute = !p.empty() && p[0] == '/';
    size_t i = absolute ? 1 : 0;
    while (i <= p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        parts.push_back(p.substr(i, j - i));
        i = j + 1;
    }
    std::string base = absolute ? "/" : "";
    std::string result = base;
    bool missing = false;
    for (size_t k = 0; k < parts.size(); ++k) {
        const std::string& part = parts[k];
        std::string candidate = result + part;
        if (!missing && !part.empty() && part != "." && part != ".." && !exists(candidate)) {
            std::string dir = result.empty() ? "." : result;
            std::string found;
            if (DIR* d = ::opendir(dir.c_str())) {
                std::string want = fold(part);
                while (dirent* e = ::readdir(d)) {
                    if (fold(e->d_name) == want) {
                        found = e->d_name;
                        break;
                    }
                }
                ::closedir(d);
            }
            if (found.empty()) missing = true;
            else candidate = result + found;
        }
        result = candidate;
        if (k + 1 < parts.size()) result += '/';
    }
    return result;
}

bool fileExists(const std::string& path) {
    struct stat st{};
    return ::stat(resolve(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folderExists(const std::string& path) { return isDir(resolve(path)); }

bool createFolders(const std::string& path) {
    std::error_code ec;
    std::string p = resolve(path);
    std::filesystem::create_directories(p, ec);
    return isDir(p);
}

bool copyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::string src = resolve(from), dst = resolve(to);
    if (!std::filesystem::is_regular_file(src, ec)) return false;
    // Copied beside the target and renamed over it, so a copy cut short never leaves a half database under
    // the real name.
    std::string tmp = dst + ".kopya-" + std::to_string(::getpid());
    std::filesystem::copy_file(src, tmp, std::filesystem::copy_options::overwrite_existing, ec);
    if (!ec) std::filesystem::rename(tmp, dst, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return false;
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to,
              const std::function<void(std::uint64_t done, std::uint64_t total)>& progress) {
    std::error_code ec;
    std::string src = resolve(from), dst = resolve(to);
    if (!std::filesystem::is_regular_file(src, ec)) return false;
    const std::uint64_t total = std::filesystem::file_size(src, ec);
    if (ec) return false;
    std::string tmp = dst + ".kopya-" + std::to_string(::getpid());
    std::FILE* in = std::fopen(src.c_str(), "rb");
    if (!in) return false;
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    std::vector<char> buf(1 << 20);
    std::uint64_t done = 0;
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buf.data(), 1, buf.size(), in);
        if (got && std::fwrite(buf.data(), 1, got, out) != got) ok = false;
        done += got;
        if (!ok || got < buf.size()) break;
        if (progress) progress(done, total);
    }
    ok = ok && !std::ferror(in);
    std::fclose(in);
    ok = std::fclose(out) == 0 && ok;
    // Like a plain copy, the copy may be read and written by whoever may read and write the original.
    if (ok) std::filesystem::permissions(tmp, std::filesystem::status(src, ec).permissions(), ec);
    if (ok && !ec) std::filesystem::rename(tmp, dst, ec);
    if (!ok || ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return false;
    }
    if (progress) progress(done, total);
    return true;
}

}  // namespace db::fsys
