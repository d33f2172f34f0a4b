// selvanto-bench: generates an old installation at size N and 2N, runs the real batch command on each with
// its wall time and peak resident memory, counts the rows it wrote, writes the same rows by the plainest
// insert loop (the floor) and prints how the upgrade compares. Two shapes of installation: the one the tests
// use (an index on every column the upgrade looks rows up by) and a bare one (primary keys and unique
// constraints only, in the old databases and in the templates, and every customer card with instalments).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Target.h"

namespace fs = std::filesystem;

namespace {

// One line of the child's standard error, stamped when the parent read it; several lines that
// arrive in one read share the same stamp.
struct Line {
    double at = 0;  // seconds since the start
    long rssKb = 0;  // resident memory when the line came
    std::string text;
};

// What one child process cost. status is the exit code, or 128 plus the signal number when the
// child was killed, as shells report it.
struct Child {
    int status = -1;
    double seconds = 0;
    long maxRssKb = 0;
    double cpuSeconds = 0;  // user + system: far below the wall time when the disk is what it waits for
    std::vector<Line> timeline;  // the child's standard error, line by line
};

// Reads the VmRSS line of /proc/<pid>/status, in kB; atol skips the spaces after the label and
// stops at " kB". Returns 0 when the file can't be read or holds no such line, such as for a
// process that has already exited.
long residentKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string l; std::getline(in, l);)
        if (l.rfind("VmRSS:", 0) == 0) return std::atol(l.c_str() + 6);
    return 0;
}

// Runs `argv` with `input` on its standard input, its standard output into `out` and its standard error
// into `err`, each error line stamped with the time and the resident memory at its arrival: the batch
// command announces every transfer there, so the stamps show where the time and the memory go. The peak
// comes from the child's own rusage, which sampling could miss.
Child run(const std::vector<std::string>& argv, const std::string& input, const std::string& out,
          const std::string& err, const std::vector<std::string>& env = {}) {
    // Only standard input and standard error go through pipes. Standard output goes straight to a
    // file, so the parent has a single stream to drain.
    int in[2], errPipe[2];
    if (::pipe(in) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    // The clock starts before the fork, so the wall time includes starting the program.
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // The child closes every pipe end after the dup2 calls, so that only descriptors 0 and 2 refer
    // to the pipes. With in[1] still open in the child, its standard input would never reach end
    // of file.
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(errPipe[1], 2);
        ::close(in[0]);
        ::close(in[1]);
        ::close(errPipe[0]);
        ::close(errPipe[1]);
        // Opened in the child and truncated, so each run overwrites the previous run's output.
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        // putenv keeps pointers to the strings; they stay valid in the child's copy of the vector
        // until execv replaces the image.
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        // execv does no PATH search, so argv[0] must be a path to the program. If the program
        // can't run, the child exits with 127.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(errPipe[1]);
    // The input is written in one call before any error output is read; callers pass at most one
    // short line. A failed write is ignored, and closing the write end right after gives the child
    // end of input.
    if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) { /* the child reads what came */ }
    ::close(in[1]);
    Child c;
    auto now = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::string pending;
    char buf[4096];
    // Reads until end of file, which comes once every holder of the write end, the child and
    // anything it started, has closed it. Each complete line is stamped with the time and the
    // child's resident memory at that moment.
    for (;;) {
        ssize_t n = ::read(errPipe[0], buf, sizeof buf);
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
            c.timeline.push_back({now(), residentKb(pid), pending.substr(0, nl)});
    }
    // A last line without a trailing newline is kept as well.
    if (!pending.empty()) c.timeline.push_back({now(), residentKb(pid), pending});
    ::close(errPipe[0]);
    struct rusage ru {};
    int status = 0;
    ::wait4(pid, &status, 0, &ru);
    // The wall time ends after the child is reaped, not when its error stream closed.
    c.seconds = now();
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    c.maxRssKb = ru.ru_maxrss;
    c.cpuSeconds = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
    // The error file is written only after the child has ended, each line prefixed with its
    // seconds and MB, e.g. "   12.34 s      85 MB  ".
    std::ofstream e(err);
    for (const auto& l : c.timeline) {
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%8.2f s %7.0f MB  ", l.at, l.rssKb / 1024.0);
        e << stamp << l.text << "\n";
    }
    return c;
}

// The steps that took longest: each line of the timeline lasts until the next one.
std::string slowest(const Child& c, std::size_t count) {
    struct Step {
        double seconds;
        long rssKb;
        std::string text;
    };
    std::vector<Step> steps;
    // Step i lasts from its own line to the next line, and the last step lasts until the child
    // ended. For example, lines at 1.0 s and 3.5 s in a run of 4.0 s give steps of 2.5 s and 0.5
    // s. A step's memory is the one stamped on the following line, i.e. after the step; the last
    // step keeps its own.
    for (std::size_t i = 0; i < c.timeline.size(); ++i) {
        double end = i + 1 < c.timeline.size() ? c.timeline[i + 1].at : c.seconds;
        long rss = i + 1 < c.timeline.size() ? c.timeline[i + 1].rssKb : c.timeline[i].rssKb;
        steps.push_back({end - c.timeline[i].at, rss, c.timeline[i].text});
    }
    // Longest first. std::sort is not stable, so equal durations come in no fixed order.
    std::sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.seconds > b.seconds; });
    std::string out;
    // At most count steps, fewer when the timeline is shorter; an empty timeline gives an empty
    // string.
    for (std::size_t i = 0; i < steps.size() && i < count; ++i) {
        char line[512];
        std::snprintf(line, sizeof line, "     %7.1f s  (RSS after %4.0f MB)  %s\n", steps[i].seconds,
                      steps[i].rssKb / 1024.0, steps[i].text.c_str());
        out += line;
    }
    return out;
}

// The last lines of a file, each indented by four spaces, used to quote a failing program's
// output. A missing file gives an empty string.
std::string tail(const std::string& path, int lines) {
    std::ifstream in(path);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l);
    std::string out;
    // Starts at size minus lines when the file is longer, e.g. the last 4 of 10 lines start at
    // index 6; otherwise it starts at 0.
    for (std::size_t i = all.size() > static_cast<std::size_t>(lines) ? all.size() - lines : 0; i < all.size(); ++i)
        out += "    " + all[i] + "\n";
    return out;
}

// A shape of installation: what it adds to the generator's options.
struct Shape {
    std::string name;
    std::vector<std::string> generatorArgs;
};

// The bare shape generates without secondary indexes and with every customer card on instalments.
// The indexed shape passes nothing and keeps the generator's defaults.
const Shape kShapes[] = {
    {"indexed", {}},
    {"bare", {"--secondary-indexes", "no", "--instalment-every", "1"}},
};

// Results for one source kind, shape and scale. ok, readerOk and checkOk tell whether at least one
// repetition of that step finished with no failure after it. The times are those of the fastest
// repetition, and the memory is the peak over all of them.
struct Measure {
    std::string kind;
    std::string shape;
    int scale = 1;
    bool ok = false;
    std::int64_t rows = 0;
    double seconds = 0, floorSeconds = 0;
    std::int64_t floorRows = 0;
    long rssKb = 0;
    double cpuSeconds = 0, floorCpuSeconds = 0;
    // The same source once more with every old database read by the engine-free reader and staged.
    bool readerOk = false;
    std::int64_t readerRows = 0;
    double readerSeconds = 0, readerCpuSeconds = 0;
    long readerRssKb = 0;
    // The pre-flight check alone (selvanto-upgrade-batch --check) on the same source and target.
    bool checkOk = false;
    double checkSeconds = 0, checkCpuSeconds = 0;
    // Rows per second, or 0 when no time was recorded, so a missing run never divides by zero.
    double rate() const { return seconds > 0 ? rows / seconds : 0; }
    double floorRate() const { return floorSeconds > 0 ? floorRows / floorSeconds : 0; }
};

const char* const kUsage =
    "usage: selvanto-bench [--kind mirkado4|kobaltin|both] [--shapes indexed,bare] [--preset bench|demo] [--scales 1,2]\n"
    "         [--work DIR] [--without LIST] [--repeat R] [--keep] [--verbose] [--check-goals] [--no-reader]\n"
    "         [--bin BUILD_DIR] [--batch PROGRAM] [generator options: --cards N ...]\n"
    "  Each scale K generates the source with --scale K, so 2 doubles the cards, stock and hotel rows, and with them\n"
    "  the movement rows (each card keeps its number of movements): twice the rows of every table.\n"
    "  Shapes: indexed, the old databases and templates with an index on every column the upgrade looks rows up\n"
    "  by; bare, with primary keys and unique constraints only, and every customer card with instalments.\n"
    "  --batch times another build's selvanto-upgrade-batch on the same sources (the generator and the floor\n"
    "  stay those of --bin); --no-reader leaves out the second Mirkado 4 run through the old-file reader.\n"
    "  --repeat R runs the upgrade and the floor R times each on fresh targets and keeps the fastest.\n"
    "  Exit status: 0 every run completed, 2 a run failed, 1 a goal was missed (only with --check-goals).\n";

}  // namespace

int main(int argc, char** argv) {
    // Defaults: programs from SELVANTO_BINARY_DIR, the bench preset, Mirkado 4 only, both shapes,
    // scales 1 and 2, and one repetition.
    std::string bin = SELVANTO_BINARY_DIR, work, preset = "bench", without, kinds = "mirkado4", batchProgram;
    std::string shapeList = "indexed,bare";
    bool reader = true;
    std::vector<int> scales{1, 2};
    std::vector<std::string> generatorArgs;
    bool keep = false, verbose = false, checkGoals = false;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after an option as its value and advances i past it. A missing value
        // throws and ends in the usage message.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        try {
            if (a == "--help" || a == "-h") {
                std::fputs(kUsage, stdout);
                return 0;
            } else if (a == "--kind") kinds = value();
            else if (a == "--preset") preset = value();
            else if (a == "--work") work = value();
            else if (a == "--without") without = value();
            else if (a == "--bin") bin = value();
            else if (a == "--batch") batchProgram = value();
            else if (a == "--shapes") shapeList = value();
            else if (a == "--no-reader") reader = false;
            else if (a == "--keep") keep = true;
            else if (a == "--verbose") verbose = true;
            else if (a == "--check-goals") checkGoals = true;
            else if (a == "--repeat") repeat = std::max(1, std::stoi(value()));
            else if (a == "--scales") {
                // Comma separated, e.g. "1,2,4"; only scales 1 and 2 feed the scaling goals.
                scales.clear();
                std::stringstream ss(value());
                for (std::string s; std::getline(ss, s, ',');) scales.push_back(std::stoi(s));
            } else if (a.rfind("--", 0) == 0) {
                generatorArgs.push_back(a);
                generatorArgs.push_back(value());
            } else throw std::invalid_argument("unknown argument " + a);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n%s", e.what(), kUsage);
            // A bad command line ends with status 64, distinct from the 0, 1 and 2 that a
            // benchmark run returns.
            return 64;
        }
    }
    std::vector<std::string> kindList;
    // Any other kind name is passed on unchecked; the generator and the batch command decide
    // whether they know it.
    if (kinds == "both") kindList = {"mirkado4", "kobaltin"};
    else kindList = {kinds};
    std::vector<const Shape*> shapes;
    {
        std::stringstream ss(shapeList);
        // Shapes run in the order given. An unknown name stops the program before anything is
        // generated.
        for (std::string name; std::getline(ss, name, ',');) {
            const Shape* found = nullptr;
            for (const auto& sh : kShapes)
                if (sh.name == name) found = &sh;
            if (!found) {
                std::fprintf(stderr, "unknown shape %s\n%s", name.c_str(), kUsage);
                return 64;
            }
            shapes.push_back(found);
        }
    }
    // Without --work, a fresh folder is made under the system temporary directory and removed at
    // the end unless --keep is given. A folder given with --work is never removed as a whole.
    bool ownWork = work.empty();
    if (ownWork) {
        std::string tmpl = (fs::temp_directory_path() / "selvanto-bench-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it writes into the string's own buffer. Failure
        // ends the program with status 2.
        if (!::mkdtemp(tmpl.data())) return 2;
        work = tmpl;
    }
    const std::string makeSource = bin + "/bench/selvanto-make-source";
    // --batch swaps only the program being timed; the generator still comes from the build folder.
    const std::string batch = batchProgram.empty() ? bin + "/app/batch/selvanto-upgrade-batch" : batchProgram;

    // Holds one Measure per kind, shape and scale, in that nesting order, including runs that
    // failed.
    std::vector<Measure> results;
    for (const auto& kind : kindList) {
        for (const Shape* shape : shapes) {
        for (int scale : scales) {
            Measure m;
            m.kind = kind;
            m.shape = shape->name;
            m.scale = scale;
            // The run folder is named like work/mirkado4-bare-x2 and is emptied first, so nothing
            // from an earlier benchmark mixes into the counts.
            const std::string dir = work + "/" + kind + "-" + shape->name + "-x" + std::to_string(scale);
            fs::remove_all(dir);
            fs::create_directories(dir);
            const std::string src = dir + "/source", dst = dir + "/target";
            // Fixed options come first, then the user's generator options, then the shape's.
            std::vector<std::string> gen{makeSource, "--preset", preset, "--kind", kind, "--scale", std::to_string(scale),
                                         "--source", src, "--target", dst};
            gen.insert(gen.end(), generatorArgs.begin(), generatorArgs.end());
            gen.insert(gen.end(), shape->generatorArgs.begin(), shape->generatorArgs.end());
            std::printf("== %s, %s x%d: generating the source ...\n", kind.c_str(), shape->name.c_str(), scale);
            std::fflush(stdout);
            Child g = run(gen, "", dir + "/make-source.out", dir + "/make-source.err");
            // A failed generator still leaves a Measure with ok false, so the run shows as failed
            // and the exit status becomes 2.
            if (g.status != 0) {
                std::printf("   the generator failed (%d):\n%s", g.status, tail(dir + "/make-source.err", 5).c_str());
                results.push_back(m);
                continue;
            }
            std::printf("   source ready in %.1f s; running selvanto-upgrade-batch ...\n", g.seconds);
            std::fflush(stdout);
            try {
                // Every repetition starts from the same empty target; the fastest counts, as the one least
                // disturbed by whatever else the machine was doing.
                const std::string pristine = dir + "/target.empty";
                // The target as the generator left it, copied before any run touches it, so every
                // repetition and the reader path start from the same state.
                fs::copy(dst, pristine, fs::copy_options::recursive);
                // Row counts before the upgrade; written() turns the counts before and after into
                // the rows each table gained.
                auto before = bench::countTarget(dst);
                std::vector<std::string> up{batch, "--source-kind", kind, "--source", src, "--target", dst};
                if (!without.empty()) up.insert(up.end(), {"--without", without});
                // The pre-flight check is the same command with --check added.
                std::vector<std::string> check = up;
                check.push_back("--check");
                // A failing check stops its own repetitions and clears checkOk, which drops
                // earlier good repetitions as well; the upgrade still runs.
                for (int rep = 0; rep < repeat; ++rep) {
                    Child b = run(check, "", dir + "/check.out", dir + "/check.err");
                    if (b.status != 0) {
                        std::printf("   the pre-flight check ended with status %d:\n%s", b.status,
                                    tail(dir + "/check.out", 6).c_str());
                        m.checkOk = false;
                        break;
                    }
                    std::printf("   pre-flight check alone: %.2f s (CPU %.2f s)\n", b.seconds, b.cpuSeconds);
                    std::fflush(stdout);
                    // The first success takes its times whatever they are; later ones replace them
                    // only when faster.
                    if (!m.checkOk || b.seconds < m.checkSeconds) m.checkSeconds = b.seconds, m.checkCpuSeconds = b.cpuSeconds;
                    m.checkOk = true;
                }
                std::vector<bench::TableRows> rows;
                // Upgrade repetitions. From the second one on, the target is first replaced by the
                // pristine copy.
                for (int rep = 0; rep < repeat; ++rep) {
                    if (rep) {
                        fs::remove_all(dst);
                        fs::copy(pristine, dst, fs::copy_options::recursive);
                    }
                    Child b = run(up, "masterkey\n", dir + "/batch.out", dir + "/batch.err");
                    // Rows are counted right after each run, even a failed one, so a failure
                    // reports how far it got.
                    auto got = bench::written(before, bench::countTarget(dst));
                    // Peak memory is the highest over all repetitions, failed ones included.
                    m.rssKb = std::max(m.rssKb, b.maxRssKb);
                    if (b.status != 0) {
                        std::printf("   the upgrade ended with status %d after %.1f s (peak RSS %.0f MB):\n%s", b.status,
                                    b.seconds, b.maxRssKb / 1024.0, tail(dir + "/batch.err", 4).c_str());
                        // A failure overwrites the times and rows with those of the failed run,
                        // and ok false discards any earlier success of this measure.
                        m.seconds = b.seconds, m.cpuSeconds = b.cpuSeconds, m.rows = bench::total(got);
                        m.ok = false;
                        break;
                    }
                    std::printf("   upgrade: %lld rows in %.1f s (CPU %.1f s), peak RSS %.0f MB; slowest steps:\n%s",
                                static_cast<long long>(bench::total(got)), b.seconds, b.cpuSeconds, b.maxRssKb / 1024.0,
                                slowest(b, verbose ? 8 : 4).c_str());
                    std::fflush(stdout);
                    // batch.err is overwritten on each repetition, so the fastest run's stamped
                    // error log is kept as batch-fastest.err.
                    if (!m.ok || b.seconds < m.seconds) {
                        m.seconds = b.seconds, m.cpuSeconds = b.cpuSeconds;
                        fs::copy_file(dir + "/batch.err", dir + "/batch-fastest.err", fs::copy_options::overwrite_existing);
                    }
                    m.ok = true;
                    // The per-table rows of the latest successful repetition feed the floor below.
                    rows = std::move(got);
                    m.rows = bench::total(rows);
                }
                if (m.ok) {
                    if (verbose)
                        for (const auto& t : rows)
                            std::printf("   %-28s %-14s %lld\n", t.database.c_str(), t.table.c_str(),
                                        static_cast<long long>(t.rows));
                    // The floor writes the same per-table rows with a plain insert loop into a
                    // scratch folder next to the run. The minimum wall time and minimum CPU time
                    // are kept independently, so they may come from different repetitions.
                    for (int rep = 0; rep < repeat; ++rep) {
                        fs::remove_all(dir + "/floor");
                        auto floor = bench::insertFloor(dst, rows, dir + "/floor");
                        std::printf("   floor: %lld rows in %.1f s (CPU %.1f s)\n", static_cast<long long>(floor.rows),
                                    floor.seconds, floor.cpuSeconds);
                        std::fflush(stdout);
                        if (rep == 0 || floor.seconds < m.floorSeconds) m.floorSeconds = floor.seconds;
                        if (rep == 0 || floor.cpuSeconds < m.floorCpuSeconds) m.floorCpuSeconds = floor.cpuSeconds;
                        m.floorRows = floor.rows;
                    }
                }
                // The second Mirkado 4 run goes through the old-file reader, switched on by an
                // environment variable. It counts only if it writes exactly as many rows as the
                // engine path did.
                if (m.ok && kind == "mirkado4" && reader) {
                    std::printf("   running selvanto-upgrade-batch with SELVANTO_GDB_READER=1 ...\n");
                    std::fflush(stdout);
                    for (int rep = 0; rep < repeat; ++rep) {
                        // The target now holds the upgrade's rows, so it is restored from the
                        // pristine copy before every reader run, the first one included.
                        fs::remove_all(dst);
                        fs::copy(pristine, dst, fs::copy_options::recursive);
                        Child b = run(up, "masterkey\n", dir + "/reader.out", dir + "/reader.err",
                                      {"SELVANTO_GDB_READER=1"});
                        const auto got = bench::total(bench::written(before, bench::countTarget(dst)));
                        m.readerRssKb = std::max(m.readerRssKb, b.maxRssKb);
                        if (b.status != 0 || got != m.rows) {
                            std::printf("   the reader path ended with status %d, %lld rows (the engine path wrote %lld):\n%s",
                                        b.status, static_cast<long long>(got), static_cast<long long>(m.rows),
                                        tail(dir + "/reader.err", 4).c_str());
                            m.readerOk = false;
                            break;
                        }
                        std::printf("   reader path: %lld rows in %.1f s (CPU %.1f s), peak RSS %.0f MB; slowest steps:\n%s",
                                    static_cast<long long>(got), b.seconds, b.cpuSeconds, b.maxRssKb / 1024.0,
                                    slowest(b, verbose ? 8 : 4).c_str());
                        std::fflush(stdout);
                        if (!m.readerOk || b.seconds < m.readerSeconds) m.readerSeconds = b.seconds, m.readerCpuSeconds = b.cpuSeconds;
                        m.readerOk = true;
                        m.readerRows = got;
                    }
                }
            } catch (const std::exception& e) {
                // Any exception, whether from the file system, the counting or the floor, marks
                // the whole measure failed, even if the upgrade itself finished.
                std::printf("   failed: %s\n", e.what());
                m.ok = false;
            }
            results.push_back(m);
            // Without --keep, the source and target of this measure are removed before the next
            // one is generated.
            if (!keep) fs::remove_all(dir);
        }
        }
    }

    // The CPU columns say the same without the disk and the neighbours: CPU seconds of the upgrade and of the
    // floor for the same rows.
    std::printf("\n%-9s %-8s %5s %10s %9s %7s %10s %12s %7s %9s %11s %13s\n", "source", "shape", "scale", "rows",
                "seconds", "CPU s", "rows/s", "floor rows/s", "ratio", "floor s", "floor CPU s", "peak RSS (MB)");
    for (const auto& m : results) {
        // A failed measure still shows the time, CPU and peak memory of the failed upgrade, or
        // zeros when the generator failed.
        if (!m.ok) {
            std::printf("%-9s %-8s %5d %10s %9.1f %7.1f %10s %12s %7s %9s %11s %13.0f\n", m.kind.c_str(),
                        m.shape.c_str(), m.scale, "failed", m.seconds, m.cpuSeconds, "-", "-", "-", "-", "-",
                        m.rssKb / 1024.0);
            continue;
        }
        // The ratio is the upgrade's throughput over the floor's, e.g. 50000 rows/s against 100000
        // rows/s gives 0.50.
        std::printf("%-9s %-8s %5d %10lld %9.1f %7.1f %10.0f %12.0f %7.2f %9.1f %11.1f %13.0f\n", m.kind.c_str(),
                    m.shape.c_str(), m.scale, static_cast<long long>(m.rows), m.seconds, m.cpuSeconds, m.rate(),
                    m.floorRate(), m.floorRate() > 0 ? m.rate() / m.floorRate() : 0, m.floorSeconds,
                    m.floorCpuSeconds, m.rssKb / 1024.0);
    }
    // Only successful measures are found, so a failed run counts as absent in the tables and goals
    // below.
    auto find = [&](const std::string& kind, const std::string& shape, int scale) -> const Measure* {
        for (const auto& m : results)
            if (m.kind == kind && m.shape == shape && m.scale == scale && m.ok) return &m;
        return nullptr;
    };
    // The shapes side by side: seconds (CPU seconds) of the upgrade and its ratio to the floor of its own
    // shape, measured in the same run.
    if (shapes.size() > 1) {
        std::printf("\n%-9s %5s", "source", "scale");
        for (const Shape* sh : shapes) std::printf("  %-30s", (sh->name + ": s (CPU s), x floor").c_str());
        std::printf("\n");
        for (const auto& kind : kindList)
            for (int scale : scales) {
                std::printf("%-9s %5d", kind.c_str(), scale);
                for (const Shape* sh : shapes) {
                    const Measure* m = find(kind, sh->name, scale);
                    // A shape with no successful measure at this kind and scale shows "failed".
                    char cell[64] = "failed";
                    if (m)
                        std::snprintf(cell, sizeof cell, "%7.1f (%5.1f), %4.2f", m->seconds, m->cpuSeconds,
                                      m->floorRate() > 0 ? m->rate() / m->floorRate() : 0);
                    std::printf("  %-30s", cell);
                }
                std::printf("\n");
            }
    }
    // The reader table appears only when at least one reader run succeeded. Its ratio is reader
    // time over engine time.
    bool readers = false;
    for (const auto& m : results) readers = readers || m.readerOk;
    if (readers) {
        std::printf("\n%-9s %-8s %5s %16s %16s %7s %18s\n", "source", "shape", "scale", "engine path (s)",
                    "reader path (s)", "ratio", "reader peak RSS (MB)");
        for (const auto& m : results)
            if (m.readerOk)
                std::printf("%-9s %-8s %5d %10.1f (CPU %4.1f) %10.1f (CPU %4.1f) %7.2f %18.0f\n", m.kind.c_str(),
                            m.shape.c_str(), m.scale, m.seconds, m.cpuSeconds, m.readerSeconds, m.readerCpuSeconds,
                            m.readerSeconds / m.seconds, m.readerRssKb / 1024.0);
    }
    // Each goal below adds one to missed when it is not met; the count changes the exit status
    // only with --check-goals.
    int missed = 0;
    bool checks = false;
    for (const auto& m : results) checks = checks || (m.ok && m.checkOk);
    if (checks) {
        std::printf("\n%-9s %5s %18s %22s %12s\n", "source", "scale", "upgrade (s)", "pre-flight check (s)",
                    "ratio (CPU)");
        for (const auto& m : results)
            if (m.ok && m.checkOk)
                std::printf("%-9s %5d %7.1f (CPU %5.1f) %9.2f (CPU %5.2f) %5.2f (%4.2f)\n", m.kind.c_str(), m.scale,
                            m.seconds, m.cpuSeconds, m.checkSeconds, m.checkCpuSeconds, m.checkSeconds / m.seconds,
                            m.cpuSeconds > 0 ? m.checkCpuSeconds / m.cpuSeconds : 0);
    }
    // Pre-flight goal: the check takes at most a fifth of the upgrade's wall time, e.g. 1.5 s
    // against 10 s gives 0.15, which is met.
    for (const auto& m : results) {
        if (!m.ok || !m.checkOk) continue;
        const double r = m.checkSeconds / m.seconds;
        missed += r > 0.2;
        std::printf("%s x%d: pre-flight check %.2f x the upgrade (goal <= 0.20): %s\n", m.kind.c_str(), m.scale, r,
                    r <= 0.2 ? "met" : "MISSED");
    }
    // Reader goal: the reader path takes at most 1.5 times the engine path's wall time, checked at
    // every scale.
    for (const auto& m : results) {
        if (!m.readerOk) continue;
        const double r = m.readerSeconds / m.seconds;
        missed += r > 1.5;
        std::printf("%s, %s x%d: reader path %.2f x the engine path (goal <= 1.50): %s\n", m.kind.c_str(),
                    m.shape.c_str(), m.scale, r, r <= 1.5 ? "met" : "MISSED");
    }
    // Scaling goals compare scale 1 with scale 2 of the same kind and shape. When --scales lacks
    // either one, the lines that need it are not printed.
    for (const auto& kind : kindList) {
        for (const Shape* sh : shapes) {
            const Measure* n = find(kind, sh->name, 1);
            const Measure* n2 = find(kind, sh->name, 2);
            const std::string what = kind + ", " + sh->name;
            if (n) {
                // Throughput at scale 1 must reach half the floor's. A ratio of 0, as when the
                // floor had no rate, counts as missed.
                double r = n->floorRate() > 0 ? n->rate() / n->floorRate() : 0;
                bool ok = r >= 0.5;
                missed += !ok;
                std::printf("%s: throughput %.2f x the floor (goal >= 0.50): %s\n", what.c_str(), r, ok ? "met" : "MISSED");
            }
            if (n && n2) {
                // Doubling every table may take at most 2.2 times as long, e.g. 40 s at N and 90 s
                // at 2N gives 2.25, which is missed.
                double t = n->seconds > 0 ? n2->seconds / n->seconds : 0;
                bool ok = t <= 2.2;
                missed += !ok;
                std::printf("%s: time 2N / N = %.2f (goal <= 2.20): %s; CPU 2N / N = %.2f\n", what.c_str(), t,
                            ok ? "met" : "MISSED", n->cpuSeconds > 0 ? n2->cpuSeconds / n->cpuSeconds : 0);
                // 200 * 1024 kB is 200 MB. When the reader path ran, its peak at 2N must stay
                // within it too, and both fall under this one goal.
                bool mem = n2->rssKb <= 200 * 1024 && (!n2->readerOk || n2->readerRssKb <= 200 * 1024);
                missed += !mem;
                if (n->readerOk && n2->readerOk)
                    std::printf("%s: reader path peak RSS at 2N %.0f MB, 2N / N = %.2f\n", what.c_str(),
                                n2->readerRssKb / 1024.0, n->readerRssKb ? double(n2->readerRssKb) / n->readerRssKb : 0);
                std::printf("%s: peak RSS at 2N %.0f MB (goal <= 200 MB): %s; RSS 2N / N = %.2f (rows 2N / N = %.2f)\n",
                            what.c_str(), n2->rssKb / 1024.0, mem ? "met" : "MISSED",
                            n->rssKb ? double(n2->rssKb) / n->rssKb : 0, n->rows ? double(n2->rows) / n->rows : 0);
            }
        }
    }
    if (ownWork && !keep) fs::remove_all(work);
    else std::printf("work folder: %s\n", work.c_str());
    bool allRan = true;
    for (const auto& m : results) allRan = allRan && m.ok;
    // Returns 2 when any measure failed, otherwise 1 when goals were checked and one was missed,
    // otherwise 0. Without --check-goals, missed goals are only printed.
    return !allRan ? 2 : checkGoals && missed ? 1 : 0;
}
