/*
 * Copies records of the old Paradox tables into the target's rows by declarative mappings, and
 * lists the fields each mapping reads so the pre-flight check can test for them. Each Field pairs
 * a target column (first) with a source field (second) and says how the value is converted. copy
 * walks a mapping in order against the source's current record and sets each column of the
 * target's appending row. The mapping functions build their tables once, on first call, and return
 * the same object afterwards.
 */
#include "transfer/ParadoxFields.h"

#include <algorithm>
#include <cstring>

#include "db/Conversions.h"

namespace transfer::fields {

// Flags are stored as the texts "1" and "0".
const char* flag(bool yes) { return yes ? "1" : "0"; }

// A date that is not set becomes NULL rather than a zero date.
db::Value optional(const std::optional<db::Date>& date) { return date ? db::Value(*date) : db::kNull; }

void openIfClosed(db::paradox::Table& table) {
    if (!table.active()) table.open();
}

// Works on the source's current record and the row the target is appending, so the caller
// positions both before calling.
void copy(const db::paradox::Table& source, db::Dataset& target, const Mapping& mapping) {
    // A memo spread over several target columns is read once for all of them.
    const char* memoField = nullptr;
    std::string memo;
    for (const Field& f : mapping) {
        switch (f.as) {
            case As::Text: target.set(f.target, source.asString(f.source)); break;
            case As::Code: target.set(f.target, db::BuyukHarfCevir(source.asString(f.source))); break;
            case As::Number: target.set(f.target, source.asFloat(f.source)); break;
            case As::Date: target.set(f.target, optional(source.asDate(f.source))); break;
            case As::Flag: target.set(f.target, std::string(flag(source.asBoolean(f.source)))); break;
            case As::Memo:
            case As::Part: {
                // The memo is read again only when the source field changes, so the parts of one
                // memo must stay next to each other in a mapping; in sirket() the three ADRES
                // lines are read once, then the three NOT lines once.
                if (!memoField || std::strcmp(memoField, f.source) != 0) memo = source.asString(memoField = f.source);
                const std::string part = db::slice(memo, f.from, f.to);
                // Memo puts the part on one line; Part keeps its line breaks as stored.
                target.set(f.target, f.as == As::Memo ? db::MemoTemizle(part) : part);
                break;
            }
        }
    }
}

// Linear duplicate check, which keeps the first appearance: sirket()'s three ADRES entries give
// ADRES once, at the place of ADRES1.
std::vector<std::string> sourceFields(const Mapping& mapping) {
    std::vector<std::string> out;
    for (const Field& f : mapping)
        if (std::find(out.begin(), out.end(), f.source) == out.end()) out.push_back(f.source);
    return out;
}

// Entries are {target column, source field, conversion, from, to}: KURULUSTARIH is filled from the
// source field KURULUSTAR.
const Mapping& sirket() {
    // The memos are cut into the three lines the target has, so no character of them is lost.
    static const Mapping m = {
        {"KURULUSTARIH", "KURULUSTAR", As::Date},
        {"KISAAD", "KISA_AD"},
        {"TICARIUNVAN", "UNVAN"},
        {"VERGIDAIRESI", "VDAIRESI"},
        {"ADRES1", "ADRES", As::Memo, 1, 50},
        {"ADRES2", "ADRES", As::Memo, 51, 100},
        {"ADRES3", "ADRES", As::Memo, 101, 150},
        {"FAX", "FAX"},
        {"EMAIL", "EMAIL"},
        {"NOT1", "NOT", As::Memo, 1, 100},
        {"NOT2", "NOT", As::Memo, 101, 200},
        {"NOT3", "NOT", As::Memo, 201, 300},
        {"BANKA1", "BANKANO1"},
        {"BANKA2", "BANKANO2"},
        {"BANKA3", "BANKANO3"},
        {"KAYITTARIHI", "KAYITTARIHI", As::Date},
        {"TEL1", "TEL1"},
        {"TEL2", "TEL2"},
        {"WEB", "WEB"},
        {"YETKILI", "YETKILI"},
        {"VERGINUMARASI", "VERGINO"},
        {"SIRKETKODU", "SIRKET_KOD"},
    };
    return m;
}

// CARIKODU is upper-cased as a Code so it compares the way the target stores codes.
const Mapping& cari() {
    static const Mapping m = {
        {"CARIKODU", "CARIKODU", As::Code},
        {"GRUBU", "GRUBU"},
        {"OZEL_KOD", "OZKOD"},
        {"KAYIT_TARIHI", "K_TARIH", As::Date},
        {"ADI", "AD"},
        {"SOYADI", "SOYAD"},
        {"UNVANI", "UNVAN"},
        {"VERGI_DR", "VDAIRE"},
        {"VERGI_NO", "VERGINO"},
        {"ISK_ORAN", "ISKORAN", As::Number},
        {"TEL1", "TEL1"},
        {"TEL2", "TEL2"},
        {"EVTEL", "EVTEL"},
        {"CEPTEL", "CEPTEL"},
        {"FAX", "FAX"},
        {"EMAIL", "EMAIL"},
        {"ICQ", "ICQNO"},
        {"WEB", "WEB"},
        {"NOT1", "NOT", As::Memo, 1, 60},
        {"NOT2", "NOT", As::Memo, 61, 120},
        {"NOT3", "NOT", As::Memo, 121, 180},
        {"DVZBRM", "DVZBRM"},
        {"KPB_KLIM", "KLIMKPB", As::Number},
        // The address keeps its line breaks; what does not fit the first address line goes on the second.
        {"ADRES1", "ADRES", As::Part, 1, 120},
        {"ADRES2", "ADRES", As::Part, 121, 240},
        {"K_KARTI1", "KKART1"},
        {"K_KARTI2", "KKART2"},
        {"TAK_KARTI", "TAKKART"},
        {"ISKONTO", "ISKONTO", As::Flag},
        {"DVZKUL", "DVZKUL", As::Flag},
        {"KPB_KLIMUYAR", "KLIMUYAR", As::Flag},
    };
    return m;
}

// The prices, limits and rates are read as numbers; ALPHA1, ALPHA3, NUMBER1 and ALPHA2 are source
// fields copied into KALITE, URETICI_FRM, BIRIM_CARPAN and BIRIM_2.
const Mapping& stok() {
    static const Mapping m = {
        {"STOKKODU", "STOKKODU", As::Code},
        {"OZEL_KODU", "OZKOD"},
        {"GRUP_ADI", "GRUPAD"},
        {"BIRIMI", "BIRIM"},
        {"KDV", "KDV", As::Number},
        {"ALIS_ISK_ORANI", "AISKORN", As::Number},
        {"SATIS_ISK_ORANI", "SISKORN", As::Number},
        {"FIYAT_ALIS", "KALF", As::Number},
        {"FIYAT_SATIS1", "KSAT1", As::Number},
        {"FIYAT_SATIS2", "KSAT2", As::Number},
        {"FIYAT_SATIS3", "KSAT3", As::Number},
        {"FIYAT_SATIS4", "KSAT4", As::Number},
        {"KAYIT_TARIHI", "KTARIH", As::Date},
        {"DVZBRM", "DVZBRM"},
        {"MIN_STOK", "MIN", As::Number},
        {"MAX_STOK", "MAX", As::Number},
        {"IMAL_TARIHI", "IMALTAR", As::Date},
        {"SONKUL_TARIHI", "SONTAR", As::Date},
        {"KALITE", "ALPHA1"},
        {"URETICI_FRM", "ALPHA3"},
        {"BIRIM_CARPAN", "NUMBER1", As::Number},
        {"BIRIM_2", "ALPHA2"},
        {"ACIKLAMA1", "ACIKLAMA", As::Memo, 1, 60},
        {"ACIKLAMA2", "ACIKLAMA", As::Memo, 61, 120},
        {"ACIKLAMA3", "ACIKLAMA", As::Memo, 121, 180},
        {"ALIS_ISK_KUL", "AISK", As::Flag},
        {"SATIS_ISK_KUL", "SISK", As::Flag},
        {"DVZKUL", "DVZKUL", As::Flag},
        {"SONKUL_UYARI", "SKUYARI", As::Flag},
    };
    return m;
}

// Reads the same Stok.DB record as stok(); only the currency and its prices go to STOKDVZ.
const Mapping& stokDoviz() {
    static const Mapping m = {
        {"SIMGE", "DVZBRM"},
        {"FIYAT_ALIS", "DALF", As::Number},
        {"FIYAT_SATIS1", "DSAT1", As::Number},
        {"FIYAT_SATIS2", "DSAT2", As::Number},
        {"FIYAT_SATIS3", "DSAT3", As::Number},
        {"FIYAT_SATIS4", "DSAT4", As::Number},
    };
    return m;
}

// SIMGE is the currency code that the rates are looked up by.
const Mapping& doviz() {
    static const Mapping m = {
        {"SIMGE", "SIMGE"},
        // A rate without a date keeps none; day zero would pass for a real, very old rate.
        {"TARIH", "TARIH", As::Date},
        {"DOVIZ", "DOVIZ"},
        {"ACIKLAMA1", "ACIKLAMA", As::Memo, 1, 60},
        {"ACIKLAMA2", "ACIKLAMA", As::Memo, 61, 160},  // cut to the column's 60
        {"ALIS", "ALIS", As::Number},
        {"SATIS", "SATIS", As::Number},
        {"OZEL_KODU", "OZELKOD"},
        {"GUNLUKKUR", "GUNLUKKUR", As::Flag},
    };
    return m;
}

}  // namespace transfer::fields
