// Hotel data of a Mirkado 4 company: keys kept, generators moved past them, the ten tables in their order.
#include "StockFixture.h"

using namespace stocktest;

// The source rows keep their keys: reservation 17, room 3, folio 5, customers 30 and 31,
// maintenance 8. Each target generator is moved on by the source's value, not set to it: the
// template's FOLIO_GEN of 3 plus the source's 40 gives 43.
TEST_F(MirkadoRun, HotelRowsKeepTheirKeysAndTheTargetGeneratorsFollowTheSource) {
    execSql(sourceDb(),
            "INSERT INTO RESERVASYON (BLRZVKODU, BLODAKODU, ODANO, GIRISTARIHI, GIRISSAATI, GECELIKUCRET, YETISKIN) "
            "VALUES (17, 3, '101', '2004-07-01', '14:30:00', 85.5, 2);"
            "INSERT INTO FOLIO (BLFLKODU, BLRZVKODU, TARIH, ACIKLAMA, TUTAR) VALUES (5, 17, '2004-07-02', "
            "'Minibar', 12.75);"
            "INSERT INTO MUSTERI (BILMUSKODU, ADI, SOYADI) VALUES (30, " + lit(w("Şükrü")) + ", 'Kaya');"
            "INSERT INTO MUSTERI (BILMUSKODU, ADI) VALUES (31, 'Ali');"
            "INSERT INTO ODAKAYIT (BLODAKODU, ODAADI, ODATIPI) VALUES (3, '101', 'DBL');"
            "INSERT INTO ODABAKIM (BLOBKODU, ARIZA, BLODAKODU) VALUES (8, 'Klima', 3);"
            "SET GENERATOR FOLIO_GEN TO 40;"
            "SET GENERATOR KISI_GEN TO 9;"
            "SET GENERATOR REZERVASYON_GEN TO 17;"
            "SET GENERATOR MUSTERI_GEN TO 31");
    // The template is what the target starts from, so a nonzero value here shows that the source
    // value is added rather than overwriting it.
    execSql(templateDb(), "SET GENERATOR FOLIO_GEN TO 3");
    up.options.CheckOTEL = true;
    runCompleted();

    auto reservation = select("RESERVASYON", {"BLRZVKODU", "BLODAKODU", "ODANO", "GIRISTARIHI", "GIRISSAATI",
                                              "GECELIKUCRET", "YETISKIN", "ACIKLAMA"});
    ASSERT_EQ(reservation.size(), 1u);
    EXPECT_EQ(db::asFloat(reservation[0]["BLRZVKODU"]), 17);
    EXPECT_EQ(db::asFloat(reservation[0]["BLODAKODU"]), 3);
    EXPECT_EQ(db::asDate(reservation[0]["GIRISTARIHI"]), (db::Date{2004, 7, 1}));
    EXPECT_EQ(db::asTime(reservation[0]["GIRISSAATI"]), (db::Time{14, 30, 0, 0}));
    EXPECT_EQ(db::asFloat(reservation[0]["GECELIKUCRET"]), 85.5);
    EXPECT_EQ(db::asInteger(reservation[0]["YETISKIN"]), 2);
    // ACIKLAMA was never set in the source, so it must arrive as null rather than as an empty
    // string.
    EXPECT_TRUE(db::isNull(reservation[0]["ACIKLAMA"]));
    // The folio still designates its reservation, the maintenance record its room.
    EXPECT_EQ(db::asString(scalar(targetDb(), "SELECT R.ODANO FROM FOLIO F JOIN RESERVASYON R "
                                              "ON R.BLRZVKODU = F.BLRZVKODU WHERE F.BLFLKODU = 5")),
              "101");
    EXPECT_EQ(db::asString(scalar(targetDb(), "SELECT O.ODAADI FROM ODABAKIM B JOIN ODAKAYIT O "
                                              "ON O.BLODAKODU = B.BLODAKODU WHERE B.BLOBKODU = 8")),
              "101");
    EXPECT_EQ(db::asFloat(scalar(targetDb(), "SELECT TUTAR FROM FOLIO")), 12.75);
    EXPECT_EQ(db::asString(scalar(targetDb(), "SELECT ADI FROM MUSTERI WHERE BILMUSKODU = 30")), w("Şükrü"));
    // Customer 31 has only ADI set and must still arrive, giving two rows.
    EXPECT_EQ(count(targetDb(), "MUSTERI"), 2);

    // GEN_ID with step 0 reads the generator's current value without moving it.
    auto generator = [&](const std::string& name) {
        return db::asInt64(scalar(targetDb(), "SELECT GEN_ID(" + name + ", 0) FROM RDB$DATABASE"));
    };
    EXPECT_EQ(generator("FOLIO_GEN"), 43) << "a target generator at 3 moves on by the source's 40";
    EXPECT_EQ(generator("KISI_GEN"), 9) << "an empty table still moves its generator";
    EXPECT_EQ(generator("REZERVASYON_GEN"), 17);
    EXPECT_EQ(generator("MUSTERI_GEN"), 31);
    // DONEM_GEN has no source value, so it keeps the template's 0.
    EXPECT_EQ(generator("DONEM_GEN"), 0);

    const std::vector<std::string> texts = {
        "Otel Folioları Aktarılıyor",      "Folio Harcamaları Aktarılıyor", "Odada Kalanlar Aktarılıyor",
        "Müşteri Kartları Aktarılıyor",    "Oda Bakım Kayıtları Aktarılıyor", "Oda Kayıtları Aktarılıyor",
        "Oda Tipleri Aktarılıyor",         "Oda Tarifeleri Aktarılıyor",    "Otel Rezervasyonları Aktarılıyor",
        "Otel Dönemleri Aktarılıyor"};
    ASSERT_GE(op.progressTexts.size(), texts.size());
    // The hotel steps are the last ten progress texts, in this order. Each maximum matches the
    // rows inserted for that step: one folio, two customers, one maintenance record, one room and
    // one reservation, with zero for every step whose table was left empty.
    EXPECT_EQ(std::vector<std::string>(op.progressTexts.end() - 10, op.progressTexts.end()), texts);
    ASSERT_GE(op.progressMaxima.size(), 10u);
    EXPECT_EQ(std::vector<int>(op.progressMaxima.end() - 10, op.progressMaxima.end()),
              (std::vector<int>{1, 0, 0, 2, 1, 1, 0, 0, 1, 0}));
}

// A column of the layout missing in the old table would arrive empty in every row: the pre-flight check names
// it, and nothing is registered; unticking the hotel data lets the run go on without it.
TEST_F(MirkadoRun, AHotelTableMissingAColumnIsListedNamingTableAndColumn) {
    execSql(sourceDb(),
            "INSERT INTO ODAKAYIT (BLODAKODU, ODAADI, ODATIPI) VALUES (3, '101', 'DBL');"
            "ALTER TABLE ODAKAYIT DROP ODATIPI");
    up.options.CheckOTEL = true;
    // Dropping ODATIPI after inserting a row leaves the old table without a layout column. The run
    // must be refused through the preflight report, with no message and no registry row.
    EXPECT_EQ(up.Button1Click(), core::RunResult::Refused);
    EXPECT_TRUE(op.messages.empty()) << op.allMessages();
    ASSERT_EQ(op.preflightReports.size(), 1u);
    EXPECT_NE(op.preflightReports[0].find("veritabanının ODAKAYIT tablosunda ODATIPI sütunu yok."), std::string::npos)
        << op.preflightReports[0];
    EXPECT_EQ(count(dst + "/Sirket.FDB", "SIRKET"), 0);
    up.options.CheckOTEL = false;
    // A password is queued again so the next run's login prompt can be answered. With CheckOTEL
    // off the hotel check is skipped and the run completes.
    op.passwords = {std::string("masterkey")};
    EXPECT_EQ(up.Button1Click(), core::RunResult::Completed) << op.allMessages();
}
