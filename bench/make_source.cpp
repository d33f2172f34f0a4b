// selvanto-make-source: builds an old installation's DATA folder (and optionally an empty Selvanto 5 one)
// from a seed, for demonstrations, tests and the benchmark. The same options always give the same data.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "FbTestDb.h"
#include "Model.h"
#include "Source.h"
#include "db/Codepage.h"

namespace {

// The usage text is written to stdout for --help, and to stderr after the reason whenever an
// argument is refused.
const char* const kUsage =
    "usage: selvanto-make-source --kind mirkado4|kobaltin --source DIR [--target DIR] [--preset demo|bench]\n"
    "         [--companies N] [--cards N] [--movements N] [--stock N] [--groups N] [--subgroups N]\n"
    "         [--currencies N] [--hotel N] [--foreign-every N] [--instalment-every N] [--seed S] [--scale K]\n"
    "         [--secondary-indexes yes|no]\n"
    "  --movements: per customer card and per stock card; --hotel: rows in each of the ten hotel tables;\n"
    "  --scale K multiplies cards, stock and hotel rows (after the preset and the other options); each card keeps\n"
    "  its number of movements, so every table holds K times the rows.\n"
    "  --secondary-indexes no: old databases and templates with their primary keys and unique constraints only.\n"
    "  The preset is applied first, the other options override it, whatever their order.\n";

// Prints the reason and then the usage text, and returns 64, which main passes on as the exit
// status for every refused argument.
int usage(const std::string& why) {
    std::fprintf(stderr, "%s\n%s", why.c_str(), kUsage);
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    bench::SourceOptions o;
    std::string preset = "demo";
    int scale = 1;
    struct Opt {
        const char* name;
        int* target;
    };
    // Maps each whole-number option to the field it sets; --scale alone sets the local scale
    // instead of a field of o, because it is applied only after all options are read.
    const Opt ints[] = {{"--companies", &o.companies}, {"--cards", &o.cards},       {"--movements", &o.movements},
                        {"--stock", &o.stock},         {"--groups", &o.groups},     {"--subgroups", &o.subgroups},
                        {"--currencies", &o.currencies}, {"--hotel", &o.hotel},     {"--foreign-every", &o.foreignEvery},
                        {"--instalment-every", &o.instalmentEvery}, {"--scale", &scale}};
    // The preset first, so that explicit options override it wherever they stand.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--preset") == 0) preset = argv[i + 1];
    // If --preset is given more than once, the pre-scan keeps the last value, so the last one
    // wins.
    if (!bench::applyPreset(o, preset)) return usage("unknown preset: " + preset);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every option except --help takes a value, so an option in the last position with nothing
        // after it is refused.
        if (i + 1 >= argc) return usage(a + " needs a value");
        std::string v = argv[++i];
        // The preset's value was already taken by the pre-scan; it is skipped here so that the
        // preset cannot override options read earlier.
        if (a == "--preset") continue;
        if (a == "--kind") o.kind = v;
        else if (a == "--source") o.source = v;
        else if (a == "--target") o.target = v;
        else if (a == "--secondary-indexes") {
            if (v != "yes" && v != "no") return usage("--secondary-indexes must be yes or no");
            o.secondaryIndexes = v == "yes";
        }
        else if (a == "--seed") {
            try {
                // A seed that is not a number or is too large for unsigned long long makes stoull
                // throw; the exception becomes a usage error.
                o.seed = std::stoull(v);
            } catch (const std::exception&) {
                return usage("--seed needs a whole number: " + v);
            }
        } else {
            bool found = false;
            for (const auto& opt : ints) {
                if (a != opt.name) continue;
                found = true;
                try {
                    std::size_t used = 0;
                    *opt.target = std::stoi(v, &used);
                    // Only a value that is read to its end and is not negative is taken: "12x"
                    // stops after 2 of 3 characters and is refused, "-3" is refused as negative,
                    // and a value too large for int throws out_of_range.
                    if (used != v.size() || *opt.target < 0) throw std::invalid_argument(v);
                } catch (const std::exception&) {
                    return usage(a + " needs a whole number >= 0: " + v);
                }
            }
            // An option that matches no name in the table is refused.
            if (!found) return usage("unknown option: " + a);
        }
    }
    if (o.kind != "mirkado4" && o.kind != "kobaltin") return usage("--kind must be mirkado4 or kobaltin");
    if (o.source.empty()) return usage("--source is required");
    // The parser accepts 0 for these two options, so this check is where 0 is refused.
    if (o.foreignEvery < 1 || o.instalmentEvery < 1) return usage("--foreign-every and --instalment-every must be >= 1");
    // Twice the data is twice the rows of every table: the movements per card stay as they are (multiplying
    // them too would quadruple the movement tables).
    o.cards *= scale, o.stock *= scale, o.hotel *= scale;

    try {
        // Writes the old installation for the chosen kind and returns the rows written per
        // database and table.
        bench::Report report = o.kind == "mirkado4" ? bench::writeMirkado(o) : bench::writeKobaltin(o);
        // The empty Selvanto 5 DATA folder is built only when --target is given, and only after
        // the source has been written successfully.
        if (!o.target.empty())
            testsupport::makeSelvantoData(o.target, o.secondaryIndexes ? testsupport::Indexes::Declared
                                                                       : testsupport::Indexes::KeysOnly);
        std::int64_t total = 0;
        for (const auto& t : report) {
            // Database names are converted from the codepage to UTF-8 before printing; for
            // example, 300 rows print as the third column, and the last line prints their sum
            // under "total".
            std::printf("%-24s %-12s %lld\n", db::codepage::toUtf8(t.database).c_str(), t.table.c_str(),
                        static_cast<long long>(t.rows));
            total += t.rows;
        }
        std::printf("%-24s %-12s %lld\n", "", "total", static_cast<long long>(total));
    } catch (const std::exception& e) {
        // Exception texts may come in the codepage, so they are converted too; exit status 2 marks
        // a failed run, apart from 64 for refused arguments.
        std::fprintf(stderr, "selvanto-make-source: %s\n", db::codepage::toUtf8(e.what()).c_str());
        return 2;
    }
    return 0;
}
