#include "transfer/Rules.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "db/Conversions.h"
#include "db/paradox/Table.h"

namespace transfer::rules {

const std::vector<std::string>& stokHrSutunlari() {
    static const std::vector<std::string> columns = {"BLSTKODU", "DVZKUL",   "DVZ_HSISLE", "DVZBRM",
                                                     "KPB_GMIK", "KPB_CMIK", "KPB_GTUT",   "KPB_CTUT",
                                                     "DVZ_GMIK", "DVZ_CMIK", "DVZ_GTUT",   "DVZ_CTUT"};
    return columns;
}

const std::vector<std::string>& cariHrToplamSutunlari() {
    static const std::vector<std::string> columns = {"BLCRKODU", "KPB_BTUT", "KPB_ATUT", "DVZKUL",
                                                     "DVZ_HSISLE", "DVZBRM",  "DVZ_BTUT", "DVZ_ATUT"};
    return columns;
}

const std::vector<std::string>& cariHrTaksitSutunlari() {
    static const std::vector<std::string> columns = {"BLCRKODU", "TAKSIT", "ODEDI"};
    return columns;
}

// Balances are sums and differences of floating-point quantities: 0.1 + 0.2 - 0.3 leaves a residue of the
// order of 1e-17 where the books say nothing is left. Such a residue must not become an opening entry (its
// unit price, the amount divided by the residue, would be absurd), while any real quantity stays as it is,
// however large the totals it is left of: 0.001 left of movements of 2e9 is 0.001. A result within a few
// units of rounding error of its terms is residue.
double stokBakiyesi(std::initializer_list<double> terms, double result) {
    constexpr double kRoundingUnits = 16;
    double magnitude = 0;
    for (double t : terms) magnitude += std::fabs(t);
    return std::fabs(result) <= kRoundingUnits * std::numeric_limits<double>::epsilon() * magnitude ? 0.0 : result;
}

double devirFiyati(double amount, double quantity, double fallback) {
    double price = 0;
    if (amount > 0) price = db::Yuvarla(amount / quantity, 0);
    else if (fallback > 0) price = fallback;
    if (!(price > 0)) price = 1;
    return price;
}

const std::vector<std::pair<const char*, const char*>>& cariMuhasebeKodlari() {
    static const std::vector<std::pair<const char*, const char*>> codes = {{"MUHKODU_ALIS", "120"},
                                                                           {"MUHKODU_SATIS", "320"}};
    return codes;
}

const std::vector<std::pair<const char*, const char*>>& stokMuhasebeKodlari() {
    static const std::vector<std::pair<const char*, const char*>> codes = {
        {"MUH_ALIS", "153"}, {"MUH_SATIS", "600"}, {"MUH_SATIS2", "601"}, {"MUH_IADE", "610"},
        {"MUH_IADE2", "610"}, {"MUH_ISK", "611"}, {"MUH_MLYT", "621"}};
    return codes;
}

bool safeFolderName(const std::string& code) {
    if (code == "." || code == "..") return false;
    if (code.find("..") != std::string::npos) return false;
    for (unsigned char c : code) {
        if (c < 0x20 || c == 0x7F) return false;
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
            c == '|')
            return false;
    }
    return true;
}

void openWhole(db::paradox::Table& t) {
    t.open();
    if (t.recordCount() != t.info().recordCount)
        throw std::runtime_error(t.path() + " tablosunun başlığında " + std::to_string(t.info().recordCount) +
                                 " kayıt yazıyor, dosyada " + std::to_string(t.recordCount()) +
                                 " kayıt okunabildi.\r\nTablo bozuk olabilir; lütfen eski programınızla onarınız.");
}

std::optional<std::int64_t> ayarSayaci(double value) {
    const double n = std::nearbyint(value);
    if (!(n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(n);
}

}  // namespace transfer::rules
