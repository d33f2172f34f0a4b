/*
 * Unit checks for the text, number, code-page, value, password and file-name helpers that the
 * upgrade runs are built on. Each test feeds a small table of inputs to one helper and compares
 * the result exactly. Turkish text is compared after w, or in UTF-8 where the helper works on
 * UTF-8. The file-system tests build real folders in a temporary directory, so a name is resolved
 * against the spelling actually on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FbTestDb.h"
#include "db/Codepage.h"
#include "db/Conversions.h"
#include "db/FileSystem.h"
#include "db/Login.h"
#include "db/Value.h"

using testsupport::w;

// A line break is replaced, not removed: CR and LF each become one blank, so "AB\r\nCD" keeps its
// six characters as "AB  CD" and a lone CR or LF gives a single blank.
TEST(Conversions, MemoTemizleKeepsLengthAndTurnsBreaksIntoBlanks) {
    struct Case {
        std::string in, out;
    } cases[] = {{"AB\r\nCD", "AB  CD"}, {"satır\r\n", "satır  "}, {"", ""}, {"a\nb\rc", "a b c"}};
    for (const auto& c : cases) EXPECT_EQ(db::MemoTemizle(w(c.in)), w(c.out)) << c.in;
}

// Turkish upper-casing pairs i with İ and ı with I, so "İIiı" becomes "İIİI". Letters with no
// Turkish upper-case rule, such as â and é, come back unchanged, and digits and signs pass
// through.
TEST(Conversions, BuyukHarfCevirFollowsTurkishRules) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"istanbul", "İSTANBUL"}, {"ışık", "IŞIK"},    {"çğöşü", "ÇĞÖŞÜ"},
                 {"abc-12", "ABC-12"},     {"âé", "âé"},        {"", ""},
                 {"İIiı", "İIİI"},         {"çiçek", "ÇİÇEK"}};
    for (const auto& c : cases) EXPECT_EQ(db::BuyukHarfCevir(w(c.in)), w(c.out)) << c.in;
}

// Ties go to the even neighbour after scaling by the places: 0.125 at 2 places scales to 12.5 and
// gives 0.12. 1.005 is held as a double slightly below 1.005, so it is no tie and gives 1. A
// negative tie keeps its sign, so -0.5 gives -0.0.
TEST(Conversions, YuvarlaRoundsTiesToEvenAfterScaling) {
    struct Case {
        double value, places, expected;
    } cases[] = {{2.5, 0, 2},   {3.5, 0, 4},     {-2.5, 0, -2},  {2.4999, 0, 2}, {7, 0, 7},
                 {0.125, 2, 0.12}, {1.005, 2, 1}, {160.0 / 12, 0, 13}, {-0.5, 0, -0.0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(db::Yuvarla(c.value, c.places), c.expected) << c.value;
}

// The start is one-based and the second number is a count: (5, 60) on "abcdef" takes from the
// fifth character to the end. A start past the end gives an empty string rather than failing.
TEST(Conversions, SliceIsOneBasedAndEmptyPastTheEnd) {
    EXPECT_EQ(db::slice("abcdef", 1, 3), "abc");
    EXPECT_EQ(db::slice("abcdef", 5, 60), "ef");
    EXPECT_EQ(db::slice("abc", 61, 120), "");
}

// Text that survives the trip to the single-byte form and back is returned unchanged. Characters
// with no byte are replaced by '?' and reported through the optional flag.
TEST(Codepage, TurkishRoundTripAndLossMarked) {
    const std::string utf8 = "Şirket Ğİıçöü";
    EXPECT_EQ(db::codepage::toUtf8(db::codepage::fromUtf8(utf8)), utf8);
    bool lossy = false;
    // The literal is split after \x80 because a hex escape would otherwise swallow the following
    // b. The euro sign has a byte in the target page, while the check mark becomes '?' and sets
    // lossy.
    EXPECT_EQ(db::codepage::fromUtf8("a€b✓c", &lossy), "a\x80" "b?c");
    EXPECT_TRUE(lossy);
    // DOS Turkish: 0x9E is Ş, 0x98 is İ in code page 857.
    EXPECT_EQ(db::codepage::toCp1254("\x9E\x98", 857), w("Şİ"));
}

// NULL reads as 0, an empty string or no date, so callers can read optional columns without
// testing for NULL first. formatNumber drops a needless ".0".
TEST(Values, NullReadsAsZeroOrEmptyAndNumbersPrintShortest) {
    EXPECT_EQ(db::asFloat(db::kNull), 0.0);
    EXPECT_EQ(db::asString(db::kNull), "");
    EXPECT_FALSE(db::asDate(db::kNull).has_value());
    EXPECT_EQ(db::formatNumber(125.0), "125");
    EXPECT_EQ(db::formatNumber(0.1), "0.1");
    EXPECT_EQ(db::formatNumber(-200), "-200");
    // The dates cover day one, an early date, a leap day and an ordinary date, and each must
    // survive the trip to a day number and back. Day numbers start at 1 for 1 January of year 1.
    for (db::Date d : {db::Date{1, 1, 1}, db::Date{1899, 12, 30}, db::Date{2024, 2, 29}, db::Date{1996, 3, 16}})
        EXPECT_EQ(db::fromDayNumber(db::toDayNumber(d)), d);
    EXPECT_EQ(db::toDayNumber({1, 1, 1}), 1);
}

// Blanks are removed before the password is cut to sixteen characters.
TEST(Login, PasswordFilterDropsBlanksAndKeepsSixteenCharacters) {
    EXPECT_EQ(db::filterPassword("master key"), "masterkey");
    EXPECT_EQ(db::filterPassword("12345678901234567"), "1234567890123456");
    // The cut counts characters, not bytes: twenty UTF-8 characters with two-byte ş keep sixteen
    // characters, ending in ş.
    EXPECT_EQ(db::filterPassword("şifreşifreşifreşifre"), "şifreşifreşifreş");
}

// resolve walks the path part by part and replaces each existing part with its spelling on disk,
// so any case of DATA/Firma1 finds the file.
TEST(FileSystem, NamesResolveWithoutRegardToCase) {
    testsupport::TempDir tmp;
    std::filesystem::create_directories(tmp / "DATA/Firma1");
    std::ofstream(tmp / "DATA/Firma1/Mirkado.FDB") << "x";
    std::ofstream(tmp / "DATA/SIRKET.DB") << "x";
    EXPECT_EQ(db::fsys::resolve(tmp / "data/FIRMA1/MIRKADO.FDB"), tmp / "DATA/Firma1/Mirkado.FDB");
    EXPECT_TRUE(db::fsys::fileExists(tmp / "DATA/sirket.DB"));
    EXPECT_TRUE(db::fsys::folderExists(tmp / "data"));
    // A part that does not exist is kept as given, so the name can still be created.
    EXPECT_EQ(db::fsys::resolve(tmp / "data/Yeni/2005"), tmp / "DATA/Yeni/2005");
    // A folder typed with Windows separators is used as typed.
    EXPECT_EQ(db::fsys::join(tmp.path() + "\\DATA", "Sirket.FDB"), tmp / "DATA/Sirket.FDB");
    // The new folders are created under the existing DATA spelling, which is why the check uses
    // "DATA" and not the "data" that was passed.
    EXPECT_TRUE(db::fsys::createFolders(tmp / "data/A/B/2005"));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "DATA/A/B/2005"));
    // The copy succeeds when the source name differs only in case, and returns false, without
    // throwing, when the source does not exist.
    EXPECT_TRUE(db::fsys::copyFile(tmp / "DATA/sirket.db", tmp / "DATA/A/B/2005/kopya.db"));
    EXPECT_FALSE(db::fsys::copyFile(tmp / "DATA/yok.db", tmp / "DATA/A/kopya.db"));
}

// Each pair is a folder spelled one way on disk and asked for in the other case, including the
// Turkish dotted and dotless i pairs.
TEST(FileSystem, TurkishLettersMatchWithoutRegardToCase) {
    testsupport::TempDir tmp;
    struct Name {
        const char* onDisk;
        const char* asked;
    };
    const Name names[] = {
        {"ŞUBE", "şube"}, {"çiçek", "ÇİÇEK"},  {"DOĞU", "doğu"},   {"Öğretmen", "ÖĞRETMEN"},
        {"ÜRÜN", "ürün"}, {"IŞIK", "ışık"},    {"istanbul", "İSTANBUL"}, {"İZMİR", "izmir"},
        {"Işıl", "IŞIL"}, {"KAYNAK.DB", "kaynak.db"},
    };
    // Every pair is made in the same temporary folder, so a pair passes only if the match picks
    // its own folder and not a neighbour that differs by one letter.
    for (const Name& n : names) {
        SCOPED_TRACE(n.asked);
        std::filesystem::create_directories(tmp / n.onDisk);
        std::ofstream(tmp / (std::string(n.onDisk) + "/Cari.DB")) << "x";
        EXPECT_EQ(db::fsys::resolve(tmp / (std::string(n.asked) + "/CARI.DB")), tmp / (std::string(n.onDisk) + "/Cari.DB"));
        EXPECT_TRUE(db::fsys::folderExists(tmp / n.asked));
    }
    // Other letters still differ.
    EXPECT_FALSE(db::fsys::folderExists(tmp / "SUBE"));
    EXPECT_FALSE(db::fsys::folderExists(tmp / "ogretmen"));
}
