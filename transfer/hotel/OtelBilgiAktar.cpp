// Hotel data of the InterBase source. Rows keep their keys, so the references between the hotel tables
// (a folio's reservation, a maintenance record's room) still hold; the target generators then move past them.
#include <stdexcept>
#include <utility>
#include <vector>

#include "db/Layouts.h"
#include "transfer/Transfers.h"

namespace transfer {

const std::vector<HotelTable>& hotelTables() {
    // The old program's order; it does not follow the references between the tables.
    static const std::vector<HotelTable> tables = {
        {&db::TDM::Folio4_Ds, &db::TDM::Folio5_Ds, "BLFLKODU", "FOLIO_GEN", "Otel Folioları Aktarılıyor"},
        {&db::TDM::FolioHrc4_Ds, &db::TDM::FolioHrc5_Ds, "BLFHRCKODU", "FOLIOHRC_GEN", "Folio Harcamaları Aktarılıyor"},
        {&db::TDM::Kisi4_Ds, &db::TDM::Kisi5_Ds, "BLKISIKODU", "KISI_GEN", "Odada Kalanlar Aktarılıyor"},
        {&db::TDM::Musteri4_Ds, &db::TDM::Musteri5_Ds, "BILMUSKODU", "MUSTERI_GEN", "Müşteri Kartları Aktarılıyor"},
        {&db::TDM::OdaBakim4_Ds, &db::TDM::OdaBakim5_Ds, "BLOBKODU", "ODABAKIM_GEN", "Oda Bakım Kayıtları Aktarılıyor"},
        {&db::TDM::OdaKayit4_Ds, &db::TDM::OdaKayit5_Ds, "BLODAKODU", "ODAKAYIT_GEN", "Oda Kayıtları Aktarılıyor"},
        {&db::TDM::OdaTipi4_Ds, &db::TDM::OdaTipi5_Ds, "BLTIPKODU", "ODATIPI_GEN", "Oda Tipleri Aktarılıyor"},
        {&db::TDM::OtelTarife4_Ds, &db::TDM::OtelTarife5_Ds, "BLOTTRKODU", "OTELTARIFE_GEN", "Oda Tarifeleri Aktarılıyor"},
        {&db::TDM::Rezervasyon4_Ds, &db::TDM::Rezervasyon5_Ds, "BLRZVKODU", "REZERVASYON_GEN",
         "Otel Rezervasyonları Aktarılıyor"},
        {&db::TDM::Donem4_Ds, &db::TDM::Donem5_Ds, "BLDNMKODU", "DONEM_GEN", "Otel Dönemleri Aktarılıyor"},
    };
    return tables;
}

void IBOtelBilgiAktar(Context& ctx) {
    db::TDM& dm = ctx.dm;
    for (const HotelTable& t : hotelTables()) {
        db::Dataset& src = dm.*t.source;
        db::Dataset& dst = dm.*t.target;
        ctx.progressStart(dm.KayitSayisiAl(src.table(), t.counted), t.text);
        const auto& layout = db::insertColumns(dst.table());
        src.first();
        // The old table has the layout's every column; one that is missing would arrive empty in every row.
        for (const auto& column : layout)
            if (dst.hasColumn(column) && !src.hasColumn(column))
                throw std::runtime_error("Eski veritabanının (" + src.connection().shownName() + ") " + src.table() +
                                         " tablosunda " + column +
                                         " sütunu yok; otel bilgileri eksik aktarılmasın diye işlem durduruldu.\r\n"
                                         "Lütfen eski programınızın veritabanını kontrol ediniz.");
        // The columns are looked up once per table, not once per row.
        std::vector<std::pair<std::size_t, std::size_t>> copied;  // source index, target index
        for (const auto& column : layout)
            if (dst.hasColumn(column))
                copied.emplace_back(static_cast<std::size_t>(src.indexOf(column)),
                                    static_cast<std::size_t>(dst.indexOf(column)));
        while (!src.eof()) {
            dst.append();
            for (const auto& [from, to] : copied) dst.set(to, src.value(from));
            dst.post();
            src.next();
            ctx.progressStep();
        }
        dm.NewKodu(dm.Mirkado4GenValue(t.generator), t.generator);
    }
}

}  // namespace transfer
