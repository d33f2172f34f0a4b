#include "transfer/Transfers.h"

namespace transfer {

const std::vector<std::pair<std::string, std::string>>& IBLookups() {
    // IBCariAktar: balances, currency openings and instalments of a card; IBStokAktar: balances and currency
    // prices of a card; the group transfers: the sub-groups of a group.
    static const std::vector<std::pair<std::string, std::string>> lookups = {
        {"CARIHR", "BLCRKODU"},  {"CARIBK", "BLCRKODU"},    {"STOKHR", "BLSTKODU"},
        {"STOKDVZ", "BLSTKODU"}, {"CARIGRUP2", "BLCGKODU"}, {"STOKGRUP2", "BLSGKODU"}};
    return lookups;
}

}  // namespace transfer
