// Rules of the transfers that the pre-flight check and the reconciliation report apply as well. Each exists
// once, here: which old movements count in which balance, when a total becomes an opening entry, how a stock
// opening entry is priced, what the transfers write on every card, what a company code must be to name a
// folder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db::paradox {
class Table;
}

namespace transfer::rules {

// Old customer movements (CARIHR) that count in the local-currency balance, and those that count in a
// currency balance. A movement whose DVZKUL or DVZ_HSISLE is empty counts in neither: a comparison with NULL
// is never true.
inline constexpr const char* kCariYerel = "(DVZKUL <>'1' OR DVZ_HSISLE <>'1')";
inline constexpr const char* kCariDoviz = "DVZKUL='1' AND DVZ_HSISLE='1'";
// The same split of old stock movements (STOKHR).
inline constexpr const char* kStokYerel = "(DVZKUL<>'1' OR DVZ_HSISLE <>'1')";
inline constexpr const char* kStokDoviz = "(DVZKUL='1' AND DVZ_HSISLE='1')";
// The old instalments of a card that move with it.
inline constexpr const char* kOdenmemisTaksit = "TAKSIT='1' AND ODEDI<>'1'";

// The columns of old stock movements the balance sums read; nothing else of STOKHR is read.
const std::vector<std::string>& stokHrSutunlari();
// The columns of old customer movements the balance sums read, and those that pick the instalments out: the
// rest of CARIHR is read only for the instalments, which are copied whole.
const std::vector<std::string>& cariHrToplamSutunlari();
const std::vector<std::string>& cariHrTaksitSutunlari();

// A customer total becomes an opening entry only when it is above 0; debit and credit travel apart, so a
// negative or empty total leaves nothing.
inline bool devredilir(double total) { return total > 0; }

// A stock balance: `result` computed from `terms` (sums the database made over a card's movements), or 0
// when it is only the rounding residue of those terms.
double stokBakiyesi(std::initializer_list<double> terms, double result);

// Unit price of a stock opening entry of `quantity` (not 0): the amount spread over the quantity, rounded to
// a whole number, when the amount is above 0; otherwise `fallback` (the card's or price row's purchase
// price; 0 where there is none) when above 0; a price that is still not above 0 is 1.
double devirFiyati(double amount, double quantity, double fallback);

// The accounting codes every transferred card gets, whatever the old card held.
const std::vector<std::pair<const char*, const char*>>& cariMuhasebeKodlari();
const std::vector<std::pair<const char*, const char*>>& stokMuhasebeKodlari();

// A company code becomes a folder name under the target DATA folder: it must stay a single folder there.
bool safeFolderName(const std::string& codeUtf8);

// Opens a Paradox table and refuses (throws, naming the file and both counts) one whose header promises more or
// fewer records than its blocks hold: rows would be missing without a word.
void openWhole(db::paradox::Table& table);

// A code counter of the Kobaltin settings (CRNO, STNO) as the generator step it becomes: whole, ties to even;
// nothing when no 32-bit step can hold it.
std::optional<std::int64_t> ayarSayaci(double value);

}  // namespace transfer::rules
