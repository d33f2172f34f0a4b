#include "transfer/Transfers.h"

namespace transfer {

const std::vector<std::pair<std::string, std::string>>& IBLookups() {
    // IBCariAktar: balances, currency openings and instalments of a card; IBStokAktar: balances and currency
    // prices of a card; the group transfers: the sub-groups of a group; the rate of a currency entry (Locate,
    // once per currency code).
    static const std::vector<std::pair<std::string, std::string>> lookups = {
        {"CARIHR", "BLCRKODU"},    {"CARIBK", "BLCRKODU"},    {"STOKHR", "BLSTKODU"}, {"STOKDVZ", "BLSTKODU"},
        {"CARIGRUP2", "BLCGKODU"}, {"STOKGRUP2", "BLSGKODU"}, {"DOVIZ", "SIMGE"}};
    return lookups;
}

}  // namespace transfer
