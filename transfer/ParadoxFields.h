// Where each field of a Kobaltin table goes in Selvanto 5, as tables: the Paradox transfers copy a record by
// them, and the pre-flight check reads from them which fields a run needs, so the two cannot drift apart.
// What a mapping cannot say (a value made of several fields, a constant, a rule) stays in the transfer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/Dataset.h"
#include "db/Value.h"
#include "db/paradox/Table.h"

namespace transfer::fields {

enum class As {
    Text,    // as stored; the target cuts it to its width and stores an empty text as NULL
    Code,    // upper-cased the Turkish way (BuyukHarfCevir)
    Number,
    Date,    // an empty date stays empty
    Flag,    // a logical as "1" or "0"
    Memo,    // characters [from, to] of a memo on one line (MemoTemizle): a memo spread over lines of the target
    Part,    // characters [from, to] of a memo with its line breaks
};

struct Field {
    const char* target;
    const char* source;
    As as = As::Text;
    std::size_t from = 0, to = 0;  // Memo and Part
};

using Mapping = std::vector<Field>;

// Sets every mapped column of the row `target` is appending from the current record of `source`.
void copy(const db::paradox::Table& source, db::Dataset& target, const Mapping& mapping);

// The source fields a mapping reads, each once, in the mapping's order.
std::vector<std::string> sourceFields(const Mapping& mapping);

// Shared by the Paradox transfers.
const char* flag(bool yes);
db::Value optional(const std::optional<db::Date>& date);
void openIfClosed(db::paradox::Table& table);

// The mappings.
const Mapping& sirket();  // sirket.DB → SIRKET (the working year comes from the company list)
const Mapping& cari();    // Cari.DB → CARI
const Mapping& stok();    // Stok.DB → STOK
const Mapping& stokDoviz();  // Stok.DB → STOKDVZ, the currency prices of a card kept in a currency
const Mapping& doviz();   // doviz.DB → DOVIZ

}  // namespace transfer::fields
