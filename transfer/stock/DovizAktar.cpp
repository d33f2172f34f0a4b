// Currency units with their rates. Every source row becomes a target row: a symbol quoted on several dates
// keeps all its rates.
#include "db/Conversions.h"
#include "transfer/ParadoxFields.h"
#include "transfer/Transfers.h"

namespace transfer {

void IBDovizAktar(Context& ctx) {
    db::TDM& dm = ctx.dm;
    ctx.progressStart(dm.KayitSayisiAl("DOVIZ", "BLDVKODU"), "Döviz Birimleri Aktarılıyor");
    db::Dataset& src = dm.Doviz4_Ds;
    db::Dataset& dst = dm.Doviz5_Ds;
    for (src.first(); !src.eof();) {
        dst.append();
        dst.copyByName(src, {"BLDVKODU"});
        dst.post();
        src.next();
        ctx.progressStep();
    }
}

void BDEDovizAktar(Context& ctx) {
    db::TDM& dm = ctx.dm;
    db::paradox::Table& src = dm.Doviz_T;
    db::Dataset& dst = dm.Doviz5_Ds;
    ctx.progressStart(src.recordCount(), "Döviz Birimleri Aktarılıyor");
    for (src.first(); !src.eof();) {
        dst.append();
        fields::copy(src, dst, fields::doviz());
        dst.set("KAYDEDEN", ctx.personel);
        dst.post();
        src.next();
        ctx.progressStep();
    }
}

}  // namespace transfer
