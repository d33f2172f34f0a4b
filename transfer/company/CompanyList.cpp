/*
 * Builds the company list from a source registry: an InterBase dataset, a Paradox table or rows
 * already read. Each fill clears the list, cuts every text to its column size in Windows-1254
 * characters, shows it as UTF-8 and sets ListeYuklendi only after all rows are added. From then on
 * insertRow refuses. DBYOLU is derived from the target folder, company code and year when a row is
 * added. After setYear it stays stale until refreshPath rebuilds it.
 */
#include "transfer/company/CompanyList.h"

#include "db/Codepage.h"
#include "db/Dataset.h"
#include "db/FileSystem.h"
#include "db/paradox/Table.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace transfer {

namespace {

// Columns of the list hold characters, and the source holds Windows-1254: cut there, show as UTF-8.
std::string cut1254(const std::string& cp1254, std::size_t size) {
    return db::codepage::toUtf8(cp1254.size() > size ? cp1254.substr(0, size) : cp1254);
}

// The text is measured in Windows-1254, where each character is one byte, so the size counts
// characters and not UTF-8 bytes. Text that fits is returned unchanged, and longer text is cut
// there and converted back.
std::string cutUtf8(const std::string& utf8, std::size_t size) {
    std::string bytes = db::codepage::fromUtf8(utf8);
    if (bytes.size() <= size) return utf8;
    return db::codepage::toUtf8(bytes.substr(0, size));
}

}  // namespace

void CompanyList::clear() {
    rows_.clear();
    ListeYuklendi = false;
}

void CompanyList::add(CompanyRow row) {
    row.DBYOLU = pathFor(row);
    rows_.push_back(std::move(row));
}

std::string CompanyList::pathFor(const CompanyRow& row) const {
    // An empty year leaves the path ending in the separator after the company code.
    std::string year = row.CYILI ? std::to_string(*row.CYILI) : std::string();
    return cutUtf8(db::fsys::normalizeTyped(targetFolder_) + db::fsys::separator() + row.SIRKETKODU +
                       db::fsys::separator() + year,
                   kDbYoluSize);
}

void CompanyList::fillFromInterBase(db::Dataset& sirket4, const std::string& targetFolder, int currentYear) {
    std::vector<RegistryRow> rows;
    for (sirket4.first(); !sirket4.eof(); sirket4.next())
        rows.push_back({sirket4.asString("KISAAD"), sirket4.asString("SIRKETKODU"), sirket4.asInteger("CALISMAYILI")});
    fillFromRegistry(rows, targetFolder, currentYear);
}

void CompanyList::fillFromRegistry(const std::vector<RegistryRow>& rows, const std::string& targetFolder,
                                   int currentYear) {
    clear();
    targetFolder_ = targetFolder;
    for (const RegistryRow& r : rows) {
        CompanyRow row;
        row.KISAAD = cut1254(r.KISAAD, kKisaAdSize);
        row.SIRKETKODU = cut1254(r.SIRKETKODU, kSirketKoduSize);
        // An empty (0) or negative registry year takes the current year, so a row read with 0
        // gets, say, 2024.
        row.CYILI = r.CALISMAYILI >= 1 ? r.CALISMAYILI : currentYear;
        add(std::move(row));
    }
    ListeYuklendi = true;
}

void CompanyList::fillFromParadox(db::paradox::Table& sirket, const std::string& targetFolder, int currentYear) {
    clear();
    targetFolder_ = targetFolder;
    sirket.first();
    while (!sirket.eof()) {
        CompanyRow row;
        row.KISAAD = cut1254(sirket.asString("KISA_AD"), kKisaAdSize);
        row.SIRKETKODU = cut1254(sirket.asString("SIRKET_KOD"), kSirketKoduSize);
        double n = sirket.asFloat("NUMBER1");
        // Rounded to the nearest whole number the way the old tools rounded: ties to even. A value no working
        // year can hold stops the run rather than give the company an arbitrary one.
        if (n > 0 && !(std::nearbyint(n) <= std::numeric_limits<int>::max())) {
            std::ostringstream shown;
            shown << std::setprecision(15) << n;
            throw std::runtime_error("\"" + db::codepage::toUtf8(sirket.asString("KISA_AD")) +
                                     "\" şirketinin (Şirket Kodu = " + db::codepage::toUtf8(sirket.asString("SIRKET_KOD")) +
                                     ") sirket.DB tablosundaki NUMBER1 alanı (" + shown.str() +
                                     ") çalışma yılı olamaz: tam sayı sınırlarının dışında.\r\n"
                                     "Lütfen Eski Programınızdan düzeltiniz.");
        }
        // Zero, negative or NaN values fall back to the current year.
        row.CYILI = n > 0 ? static_cast<int>(std::nearbyint(n)) : currentYear;
        add(std::move(row));
        sirket.next();
    }
    ListeYuklendi = true;
}

bool CompanyList::insertRow(const CompanyRow& row) {
    if (ListeYuklendi) return false;
    add(row);
    return true;
}

bool CompanyList::deleteRow(std::size_t) { return false; }

bool CompanyList::setYear(std::size_t i, std::optional<int> year) {
    // The row keeps its year and its DBYOLU; the caller refreshes the path separately.
    if (!year) return false;
    rows_.at(i).CYILI = year;
    return true;
}

void CompanyList::refreshPath(std::size_t i) { rows_.at(i).DBYOLU = pathFor(rows_.at(i)); }

}  // namespace transfer
