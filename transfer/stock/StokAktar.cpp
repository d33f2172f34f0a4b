// Stock cards of both sources, with their foreign-currency prices and their balances as opening entries.
#include <optional>
#include <string>

#include "db/Codepage.h"
#include "db/Conversions.h"
#include "transfer/ParadoxFields.h"
#include "transfer/Rules.h"
#include "transfer/Transfers.h"

namespace transfer {

namespace {

// The wordings of the old program's stock warning choice, compared exactly.
const std::string kUyarma = "Uyarma";
// Built on the first call and kept for later ones; the UTF-8 wording is passed through
// db::codepage::fromUtf8 so it can be compared exactly with the UYARI text read from the Paradox
// stock table.
const std::string& eksiyeDuserseUyar() {
    static const std::string text = db::codepage::fromUtf8("Stok (-) eksiye düşerse uyar");
    return text;
}

// Writes every column/code pair from rules::stokMuhasebeKodlari onto the card; both sources call
// it before posting the card.
void setAccounts(db::Dataset& card) {
    for (const auto& [column, code] : rules::stokMuhasebeKodlari()) card.set(column, code);
}

// MIKTAR2: the quantity in the card's second unit, when the card has one.
void setSecondQuantity(db::Dataset& hr) {
    const double carpan = hr.asFloat("BIRIM_CARPAN");
    // A multiplier of zero or less leaves MIKTAR2 unset, so there is no division by zero; for
    // example, 24 in the first unit with a multiplier of 12 gives 2.
    if (carpan > 0) hr.set("MIKTAR2", db::Yuvarla(hr.asFloat("MIKTARI") / carpan, 0));
}

// The local-currency opening entry of the card current in Stok5_Ds.
void localEntry(Context& ctx, double quantity, double amount, bool foreignCurrencySetting) {
    db::Dataset& hr = ctx.dm.StokHr5_Ds;
    db::Dataset& card = ctx.dm.Stok5_Ds;
    hr.append();
    // StokDevirDoldur must run first: it copies BIRIM_CARPAN, which setSecondQuantity reads, and
    // FIYAT_ALIS stays on the card as the fallback price.
    StokDevirDoldur(ctx);
    hr.set("MIKTARI", quantity);
    setSecondQuantity(hr);
    const double price = rules::devirFiyati(amount, quantity, card.asFloat("FIYAT_ALIS"));
    hr.set("KPB_FIYAT", price);
    // Set before StokHrMiktarDagit, which reads KPB_TUTAR when the entry is not in a currency.
    hr.set("KPB_TUTAR", quantity * price);
    hr.set("DVZKUL", "0");
    hr.set("KPBDVZ", "1");
    hr.setNull("DVZBRM");
    hr.set("DVZ_HSISLE", "0");
    // With DVZKUL "0" the entry is never foreign, and IS_TURU "1" marks it incoming, so the
    // figures land in KPB_GMIK and KPB_GTUT.
    StokHrMiktarDagit(ctx, foreignCurrencySetting);
    hr.post();
}

// A foreign-currency opening entry: started, filled from the card, MIKTARI and MIKTAR2 set. Prices it, fills
// the rest and posts.
void currencyTail(Context& ctx, const db::Value& symbol, double price, bool foreignCurrencySetting) {
    db::Dataset& hr = ctx.dm.StokHr5_Ds;
    hr.set("DOVIZ_FIYAT", price);
    hr.set("DOVIZ_TUTAR", hr.asFloat("MIKTARI") * price);
    hr.set("DVZKUL", "1");
    hr.set("KPBDVZ", "0");
    // DVZBRM is set before StokDovizKuruAl because the rate row is located by this symbol.
    hr.set("DVZBRM", symbol);
    hr.set("DVZ_HSISLE", "1");
    StokDovizKuruAl(ctx);
    // For example, MIKTARI 10, a price of 2.5 and DVZ_SATIS 30 give DOVIZ_TUTAR 25, KPB_FIYAT 75
    // and KPB_TUTAR 750.
    hr.set("KPB_FIYAT", hr.asFloat("DVZ_SATIS") * hr.asFloat("DOVIZ_FIYAT"));
    hr.set("KPB_TUTAR", hr.asFloat("DVZ_SATIS") * hr.asFloat("DOVIZ_TUTAR"));
    StokHrMiktarDagit(ctx, foreignCurrencySetting);
    hr.post();
}

// This is the first half of a foreign-currency entry, and the row stays unposted. Each call is
// followed by currencyTail, which posts it, so the carried STOKDVZ quantities and the summed
// movements share it.
void startCurrencyEntry(Context& ctx, double quantity) {
    db::Dataset& hr = ctx.dm.StokHr5_Ds;
    hr.append();
    StokDevirDoldur(ctx);
    hr.set("MIKTARI", quantity);
    setSecondQuantity(hr);
}

// Balances of the card just posted from the source card current in Stok4_Ds.
void ibBalances(Context& ctx, bool foreignCurrencySetting) {
    db::TDM& dm = ctx.dm;
    db::Dataset& src = dm.Stok4_Ds;
    db::Dataset& q = dm.Topla_Q;
    // The card's key goes in as a parameter: the same rows as the key written into the text, but one prepared
    // statement for all cards instead of one per card.
    const std::vector<db::Value> sourceKey{src.value("BLSTKODU")};

    // Topla_Q is shared with other sums, so it is closed before new SQL is given to it.
    q.close();
    q.setSql({"SELECT SUM(KPB_GMIK) KPB_GMIK, SUM(KPB_CMIK) KPB_CMIK, SUM(KPB_GTUT) KPB_GTUT, SUM(KPB_CTUT) KPB_CTUT "
              "FROM STOKHR",
              "WHERE BLSTKODU=?",
              std::string(" AND ") + rules::kStokYerel},
             sourceKey);
    q.open();
    const double gmik = q.asFloat("KPB_GMIK"), cmik = q.asFloat("KPB_CMIK"), gtut = q.asFloat("KPB_GTUT");
    q.close();
    const double devir = src.asFloat("MIKTAR_DEVIRKPB");
    // For example, 100 in, 20 carried over and 30 out give a net of 90. The parts go to
    // rules::stokBakiyesi together with that net.
    const double quantity = rules::stokBakiyesi({gmik, devir, cmik}, (gmik + devir) - cmik);
    // A zero result writes no entry. The value passed is the carried-over amount plus the incoming
    // amount.
    if (quantity != 0) localEntry(ctx, quantity, src.asFloat("TUTAR_DEVIRKPB") + gtut, foreignCurrencySetting);

    // Currency prices and entries are handled only when the company setting and the source card's
    // own DVZKUL are both "1".
    if (!foreignCurrencySetting || src.asString("DVZKUL") != "1") return;

    db::Dataset& prices = dm.StDvz4_Ds;
    db::Dataset& targetPrices = dm.StDvz5_Ds;
    prices.close();
    prices.setSql({"SELECT * FROM STOKDVZ", "WHERE BLSTKODU=?"}, sourceKey);
    prices.open();
    targetPrices.close();
    // The source prices are narrowed by the old key and the target prices by the key of the card
    // just posted in Stok5_Ds.
    targetPrices.setSql({"SELECT * FROM STOKDVZ", "WHERE BLSTKODU=?"}, {dm.Stok5_Ds.value("BLSTKODU")});
    targetPrices.open();
    for (; !prices.eof(); prices.next()) {
        // A row with an empty SIMGE writes no price row, but its MIKTAR_DEVIR is still read below.
        if (!prices.asString("SIMGE").empty()) {
            targetPrices.append();
            for (const char* c : {"SIMGE", "FIYAT_ALIS", "FIYAT_SATIS1", "FIYAT_SATIS2", "FIYAT_SATIS3", "FIYAT_SATIS4"})
                targetPrices.set(c, prices.value(c));
            targetPrices.post();
        }
        const double carried = prices.asFloat("MIKTAR_DEVIR");
        if (carried != 0) {
            startCurrencyEntry(ctx, carried);
            // The price comes from TUTAR_DEVIR over the carried quantity, with the row's
            // FIYAT_ALIS given as the fallback.
            currencyTail(ctx, prices.value("SIMGE"),
                         rules::devirFiyati(prices.asFloat("TUTAR_DEVIR"), carried, prices.asFloat("FIYAT_ALIS")),
                         foreignCurrencySetting);
        }
    }

    // This reuses Topla_Q, which was closed above. GROUP BY gives one row per currency symbol.
    q.setSql({"SELECT DVZBRM, SUM(DVZ_GMIK) DVZ_GMIK, SUM(DVZ_CMIK) DVZ_CMIK, SUM(DVZ_GTUT) DVZ_GTUT, SUM(DVZ_CTUT) "
              "DVZ_CTUT FROM STOKHR",
              "WHERE BLSTKODU=?",
              std::string(" AND ") + rules::kStokDoviz,
              "GROUP BY DVZBRM"},
             sourceKey);
    q.open();
    for (; !q.eof(); q.next()) {
        const double in = q.asFloat("DVZ_GMIK"), out = q.asFloat("DVZ_CMIK");
        // For example, 50 in and 20 out give 30, which becomes one currency entry for that symbol.
        const double moved = rules::stokBakiyesi({in, out}, in - out);
        if (moved == 0) continue;
        startCurrencyEntry(ctx, moved);
        // Movements have no purchase price to fall back on.
        currencyTail(ctx, q.value("DVZBRM"), rules::devirFiyati(q.asFloat("DVZ_GTUT"), moved, 0), foreignCurrencySetting);
    }
    q.close();
}

}  // namespace

// Fills the current StokHr5_Ds row from the card current in Stok5_Ds. The two lambdas read each
// card column as text or as a number.
void StokDevirDoldur(Context& ctx) {
    db::Dataset& hr = ctx.dm.StokHr5_Ds;
    const db::Dataset& card = ctx.dm.Stok5_Ds;
    auto text = [&](const char* to, const char* from) { hr.set(to, card.asString(from)); };
    auto number = [&](const char* to, const char* from) { hr.set(to, card.asFloat(from)); };
    number("BLSTKODU", "BLSTKODU");
    text("STOKKODU", "STOKKODU");
    text("CINSI", "CINSI");
    text("BIRIMI", "BIRIMI");
    text("GRUP_ADI", "GRUP_ADI");
    text("ALTGRUP", "ALTGRUP");
    hr.set("TARIHI", ctx.today);
    text("DVZBRM", "DVZBRM");
    text("STOZELKOD", "OZEL_KODU");
    // StokHrMiktarDagit treats IS_TURU "1" as incoming, so every opening entry counts on the
    // incoming side.
    hr.set("IS_TURU", "1");
    hr.set("DEVIR", "1");
    text("UYARI", "UYARI");
    number("MIN_STOK", "MIN_STOK");
    number("MAX_STOK", "MAX_STOK");
    // A card without an expiry date has none in its entries either (day zero would read as an expired item).
    hr.set("SONKUL_TARIHI", fields::optional(card.asDate("SONKUL_TARIHI")));
    text("SONKUL_UYARI", "SONKUL_UYARI");
    text("SIP_EKLE", "SIP_EKLE");
    number("SIP_MIN", "SIP_MIN_ADET");
    number("SIP_MAX", "SIP_EKLE_ADET");
    text("BIRIM2", "BIRIM_2");
    number("BIRIM_CARPAN", "BIRIM_CARPAN");
    hr.set("FATURA_STOK", "0");
    hr.set("IRSSTOK", "0");
    // No warehouse is set: DEPOADI is null and DEPOKUL is "0", matching what the Paradox path
    // writes on its cards.
    hr.setNull("DEPOADI");
    hr.set("DEPOKUL", "0");
    hr.set("KAYDEDEN", ctx.personel);
}

void StokHrMiktarDagit(Context& ctx, bool foreignCurrencySetting) {
    db::Dataset& hr = ctx.dm.StokHr5_Ds;
    // All four conditions must hold. If any one fails, the amount is taken from KPB_TUTAR and goes
    // into the local-currency columns.
    const bool foreign = foreignCurrencySetting && ctx.dm.Stok5_Ds.asString("DVZKUL") == "1" &&
                         hr.asString("DVZKUL") == "1" && hr.asString("DVZ_HSISLE") == "1";
    const bool incoming = hr.asString("IS_TURU") == "1";
    const double quantity = hr.asFloat("MIKTARI");
    const double amount = foreign ? hr.asFloat("DOVIZ_TUTAR") : hr.asFloat("KPB_TUTAR");
    // Exactly one quantity column and one amount column get values, and the rest are zero. For
    // example, a foreign incoming entry of 10 worth 25 gives DVZ_GMIK 10 and DVZ_GTUT 25.
    hr.set("DVZ_GMIK", foreign && incoming ? quantity : 0.0);
    hr.set("DVZ_CMIK", foreign && !incoming ? quantity : 0.0);
    hr.set("KPB_GMIK", !foreign && incoming ? quantity : 0.0);
    hr.set("KPB_CMIK", !foreign && !incoming ? quantity : 0.0);
    hr.set("DVZ_GTUT", foreign && incoming ? amount : 0.0);
    hr.set("DVZ_CTUT", foreign && !incoming ? amount : 0.0);
    hr.set("KPB_GTUT", !foreign && incoming ? amount : 0.0);
    hr.set("KPB_CTUT", !foreign && !incoming ? amount : 0.0);
}

void StokDovizKuruAl(Context& ctx) {
    db::Dataset& hr = ctx.dm.StokHr5_Ds;
    db::Dataset& rates = ctx.dm.Doviz4_Ds;
    if (hr.isNull("DVZBRM")) return;  // no symbol names no currency row
    // Doviz4_Ds has to be open already. If no row is found, DVZ_ALIS and DVZ_SATIS are not
    // written.
    if (!rates.locate("SIMGE", hr.value("DVZBRM"))) return;
    hr.set("DVZ_ALIS", rates.value("ALIS"));
    hr.set("DVZ_SATIS", rates.value("SATIS"));
}

void IBStokAktar(Context& ctx) {
    db::TDM& dm = ctx.dm;
    ctx.progressStart(dm.KayitSayisiAl("STOK", "BLSTKODU"), "Stok Kartları Aktarılıyor");
    dm.Ayar4_Ds.close();
    // Reopened so the first row is read fresh. Its DVZKUL holds for every card, and an empty
    // settings table means no currency handling.
    dm.Ayar4_Ds.open();
    const bool foreignCurrencySetting = !dm.Ayar4_Ds.eof() && dm.Ayar4_Ds.asString("DVZKUL") == "1";
    dm.Doviz4_Ds.open();
    dm.StokHr5_Ds.open();

    db::Dataset& src = dm.Stok4_Ds;
    db::Dataset& card = dm.Stok5_Ds;
    for (src.first(); !src.eof();) {
        card.append();
        // BLSTKODU is left out of the copy, so the target card does not take the old key.
        card.copyByName(src, {"BLSTKODU"});
        setAccounts(card);
        card.set("STOKKODU", db::BuyukHarfCevir(card.asString("STOKKODU")));
        card.post();
        // The card is posted before its balances are built, because the entries and the target
        // price rows read its fields and its key from Stok5_Ds.
        if (ctx.options.CheckSTBK) ibBalances(ctx, foreignCurrencySetting);
        src.next();
        ctx.progressStep();
    }
}

void BDEStokAktar(Context& ctx) {
    db::TDM& dm = ctx.dm;
    db::paradox::Table& src = dm.Stok_T;
    ctx.progressStart(src.recordCount(), "Stok Kartları Aktarılıyor");
    fields::openIfClosed(dm.Ayar_T);
    dm.Ayar_T.first();
    // The first record of ayar.DB holds the settings. An empty table reads as no currency
    // handling.
    const bool foreignCurrencySetting = !dm.Ayar_T.eof() && dm.Ayar_T.asBoolean("DVZKUL");
    dm.StokHr5_Ds.open();

    db::Dataset& card = dm.Stok5_Ds;
    for (src.first(); !src.eof();) {
        card.append();
        fields::copy(src, card, fields::stok());
        card.set("KAYDEDEN", ctx.personel);
        setAccounts(card);
        // CINSI is required: a card without a name gets a single blank.
        const std::string name = src.asString("CINS");
        card.set("CINSI", name.empty() ? std::string(" ") : name);
        card.set("DEPOKUL", "0");
        card.setNull("DEPOADI");
        card.set("SIP_EKLE", "0");
        card.set("SIP_MIN_ADET", std::int64_t{0});
        card.set("SIP_EKLE_ADET", std::int64_t{0});
        const std::string warning = src.asString("UYARI");
        // "Uyarma" maps to "0" and the negative-stock wording maps to "1". Any other text,
        // including an empty one, maps to "2".
        card.set("UYARI", warning == kUyarma ? "0" : warning == eksiyeDuserseUyar() ? "1" : "2");
        card.post();

        const double remaining = src.asFloat("MIKKAL");
        // MIKKAL is the quantity left on the card. The entry's value is TUTDEV plus TUTGIR, and
        // with a zero quantity no entry is written.
        if (ctx.options.CheckSTBK && remaining != 0)
            localEntry(ctx, remaining, src.asFloat("TUTDEV") + src.asFloat("TUTGIR"), foreignCurrencySetting);

        // A price row is written only when the company setting and the card flag are on and the
        // card names a currency.
        if (foreignCurrencySetting && src.asBoolean("DVZKUL") && !src.asString("DVZBRM").empty()) {
            db::Dataset& prices = dm.StDvz5_Ds;
            prices.append();
            fields::copy(src, prices, fields::stokDoviz());
            prices.post();
        }
        src.next();
        ctx.progressStep();
    }
}

}  // namespace transfer
