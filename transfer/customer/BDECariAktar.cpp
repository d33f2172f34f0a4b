// Customer cards of a Kobaltin company (Cari.DB), with their balance totals as opening entries.
#include <string>

#include "db/Conversions.h"
#include "transfer/ParadoxFields.h"
#include "transfer/Rules.h"
#include "transfer/Transfers.h"

namespace transfer {

void BDECariAktar(Context& ctx) {
    db::TDM& dm = ctx.dm;
    db::paradox::Table& src = dm.Cari_T;
    db::Dataset& card = dm.Cari5_Ds;
    // Progress counts the cards of Cari_T; entries are not counted.
    ctx.progressStart(src.recordCount(), "Cari Kartlar Aktarılıyor");
    fields::openIfClosed(dm.Ayar_T);
    // Later code reads the settings from the current record, so the cursor is left on the first
    // one.
    dm.Ayar_T.first();  // the settings are the first record's
    fields::openIfClosed(dm.Doviz_T);
    // Rates gathered for an earlier company are cleared before this company's cards.
    ctx.paradoxRates = {};
    dm.CariHr5_Ds.open();
    for (src.first(); !src.eof();) {
        card.append();
        fields::copy(src, card, fields::cari());
        card.set("KAYDEDEN", ctx.personel);
        // These fixed codes overwrite whatever the copy brought from the old card.
        for (const auto& [column, code] : rules::cariMuhasebeKodlari()) card.set(column, std::string(code));
        // The card is posted first because CariDevirEkle writes entries for the card current in
        // Cari5_Ds.
        card.post();

        if (ctx.options.CheckCRBK) {
            // Debit and credit totals travel as two entries; netting them would lose the old turnover.
            const double debit = src.asFloat("KTBRC");
            const double credit = src.asFloat("KTALC");
            // For example, KTBRC 500 and KTALC 0 give one local debit entry of 500 and no credit
            // entry.
            if (rules::devredilir(debit)) CariDevirEkle(ctx, core::SourceKind::Paradox, EntryKind::LocalDebit, debit);
            if (rules::devredilir(credit)) CariDevirEkle(ctx, core::SourceKind::Paradox, EntryKind::LocalCredit, credit);
            // Currency entries exist only for cards kept in a currency, in the DVZBRM currency.
            if (src.asBoolean("DVZKUL")) {
                const std::string currency = src.asString("DVZBRM");
                const double currencyDebit = src.asFloat("DTBRC");
                const double currencyCredit = src.asFloat("DTALC");
                if (rules::devredilir(currencyDebit))
                    CariDevirEkle(ctx, core::SourceKind::Paradox, EntryKind::CurrencyDebit, currencyDebit, currency);
                if (rules::devredilir(currencyCredit))
                    CariDevirEkle(ctx, core::SourceKind::Paradox, EntryKind::CurrencyCredit, currencyCredit, currency);
            }
        }

        // The loop header has no step, so the cursor moves here, after the card's entries are
        // written.
        src.next();
        ctx.progressStep();
    }
}

}  // namespace transfer
