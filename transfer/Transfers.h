// The transfer routines, named as the old program named them. IB… reads the InterBase source (Mirkado 4),
// BDE… the Paradox source (Kobaltin).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "transfer/Context.h"

namespace transfer {

// Company registration (registry rows, year folders, template copies).
bool IBSirketAktar(Context& ctx);
bool BDESirketAktar(Context& ctx);

// Customers.
void IBCariAktar(Context& ctx);
void BDECariAktar(Context& ctx);
void IBCariGrupAktar(Context& ctx);
void BDECariGrupAktar(Context& ctx);

// Customer opening entries: the source kind decides the rate table and the settings flag.
void CariDevirDoldur(Context& ctx);
void CariDovizKuruAl(Context& ctx, core::SourceKind source);
void CariHrTutarDagit(Context& ctx, core::SourceKind source);
enum class EntryKind { LocalDebit, LocalCredit, CurrencyDebit, CurrencyCredit };
// Appends, fills and posts one opening entry of `kind` for the card current in Cari5_Ds.
void CariDevirEkle(Context& ctx, core::SourceKind source, EntryKind kind, double amount, const std::string& currency = {});

// Stock and currencies.
void IBStokAktar(Context& ctx);
void BDEStokAktar(Context& ctx);
void IBStokGrupAktar(Context& ctx);
void BDEStokGrupAktar(Context& ctx);
void IBDovizAktar(Context& ctx);
void BDEDovizAktar(Context& ctx);

// Stock opening entries.
void StokDevirDoldur(Context& ctx);
void StokHrMiktarDagit(Context& ctx, bool foreignCurrencySetting);
void StokDovizKuruAl(Context& ctx);

// Hotel data (InterBase source only).
void IBOtelBilgiAktar(Context& ctx);
// The hotel tables in the order they are copied: their datasets, the key column counted for the progress bar
// (rows keep it), the generator that follows them and the progress text.
struct HotelTable {
    db::Dataset db::TDM::*source;
    db::Dataset db::TDM::*target;
    const char* counted;
    const char* generator;
    const char* text;
};
const std::vector<HotelTable>& hotelTables();

// The columns the IB… transfers look old rows up by once per card or group, as (table, column). The private
// copy of an old database gets an index on each one it lacks: without it every lookup reads the whole table.
// A statement that looks rows up by another column adds it here.
const std::vector<std::pair<std::string, std::string>>& IBLookups();

}  // namespace transfer
