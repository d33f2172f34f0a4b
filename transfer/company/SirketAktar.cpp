// Company registration: the company list dialog, year folders with fresh template copies, and the target
// registry rows (SIRKET, SIRKET_YIL, MUH_YANSITMA2).
#include <stdexcept>

#include "db/Codepage.h"
#include "db/Conversions.h"
#include "db/FileSystem.h"
#include "transfer/ParadoxFields.h"
#include "transfer/Transfers.h"

namespace transfer {

namespace {

const char* const kNoCompany = "Aktarılacak Şirket kaydı bulunamadı...";

// The year folder of one company, with fresh copies of both templates. A folder or copy that cannot be made
// stops the run with its own message instead of failing later on a database that is not there.
std::string prepareYearFolder(Context& ctx, const std::string& codeUtf8, std::size_t row) {
    // The code comes from the source row, uncut, while the year comes from the list row the
    // operator may have edited.
    const auto& list = ctx.companies;
    const std::string year = list.row(row).CYILI ? std::to_string(*list.row(row).CYILI) : std::string();
    const std::string folder = db::fsys::join(db::fsys::join(ctx.options.DrHedef, codeUtf8), year);
    // A folder or copy failure throws partway through the run, and companies registered before it
    // stay registered.
    if (!db::fsys::createFolders(folder))
        throw std::runtime_error(folder + " klasörü oluşturulamadı.\r\nLütfen hedef klasörün yazılabilir olduğunu kontrol ediniz.");
    const std::pair<const char*, const char*> copies[] = {{"DBBackup/Mirkado.Fdb", "Mirkado.FDB"},
                                                          {"DBBackup/Resim.Fdb", "Resim.FDB"}};
    for (const auto& [from, to] : copies) {
        const std::string src = db::fsys::join(ctx.options.DrHedef, from);
        const std::string dst = db::fsys::join(folder, to);
        if (!db::fsys::copyFile(src, dst))
            throw std::runtime_error(src + " dosyası " + dst +
                                     " olarak kopyalanamadı.\r\nLütfen hedef klasörün yazılabilir olduğunu kontrol ediniz.");
    }
    return folder;
}

// SIRKET_YIL and the company's own copy of the accounting rules, for the SIRKET row just posted.
void registerYearAndRules(Context& ctx, const std::string& folder) {
    auto& dm = ctx.dm;
    dm.SYili_Ds.append();
    // The year is read back from the SIRKET row just posted, so this must run after
    // Sirket5_Ds.post().
    dm.SYili_Ds.set("CYILI", dm.Sirket5_Ds.value("CALISMAYILI"));
    dm.SYili_Ds.set("YOL", db::codepage::fromUtf8(folder));
    dm.SYili_Ds.post();

    // showList opens these once, but every call closes them at its end, so each later company
    // reopens them here.
    if (!dm.Yansitma_Ds.active()) dm.Yansitma_Ds.open();
    if (!dm.Yans2_Ds.active()) dm.Yans2_Ds.open();
    for (dm.Yansitma_Ds.first(); !dm.Yansitma_Ds.eof(); dm.Yansitma_Ds.next()) {
        dm.Yans2_Ds.append();
        dm.Yans2_Ds.copyByName(dm.Yansitma_Ds, {"BLMYKODU"});
        dm.Yans2_Ds.post();
    }
    dm.Yansitma_Ds.close();
    dm.Yans2_Ds.close();
}

bool showList(Context& ctx) {
    // The operator edits the years first. An empty list ends the transfer with a message before
    // anything is opened or written.
    ctx.op.editCompanyYears(ctx.companies);
    if (ctx.companies.size() == 0) {
        ctx.op.messageBox(kNoCompany, "Bilgi", core::Icon::Information);
        return false;
    }
    // The beforeWriting hook, when set, can still cancel, and nothing has been written yet at that
    // point.
    if (ctx.beforeWriting && !ctx.beforeWriting()) return false;
    ctx.op.bringToFront();
    ctx.op.processMessages();
    ctx.dm.SYili_Ds.open();
    ctx.dm.Yansitma_Ds.open();
    ctx.dm.Yans2_Ds.open();
    return true;
}

}  // namespace

bool IBSirketAktar(Context& ctx) {
    auto& dm = ctx.dm;
    ctx.companies.fillFromInterBase(dm.Sirket4_Ds, ctx.options.DrHedef, ctx.today.year);
    if (!showList(ctx)) return false;

    std::size_t row = 0;
    // The dataset is walked again in the same order the list was filled, so the n-th record
    // matches list row n. The size guard stops at whichever runs out first.
    for (dm.Sirket4_Ds.first(); !dm.Sirket4_Ds.eof() && row < ctx.companies.size(); dm.Sirket4_Ds.next(), ++row) {
        const std::string folder =
            prepareYearFolder(ctx, db::codepage::toUtf8(dm.Sirket4_Ds.asString("SIRKETKODU")), row);
        dm.Sirket5_Ds.append();
        dm.Sirket5_Ds.copyByName(dm.Sirket4_Ds, {"BLSIRKETKODU"});
        // The operator's year is used, not the source's CALISMAYILI, and an empty cell becomes 0.
        dm.Sirket5_Ds.set("CALISMAYILI", static_cast<std::int64_t>(ctx.companies.year(row)));
        dm.Sirket5_Ds.post();
        registerYearAndRules(ctx, folder);
    }
    return true;
}

bool BDESirketAktar(Context& ctx) {
    auto& dm = ctx.dm;
    auto& t = dm.Sirket_T;
    ctx.companies.fillFromParadox(t, ctx.options.DrHedef, ctx.today.year);
    if (!showList(ctx)) return false;

    std::size_t row = 0;
    // As in the InterBase path, the table's order lines up with the list rows filled from it just
    // above.
    for (t.first(); !t.eof() && row < ctx.companies.size(); t.next(), ++row) {
        const std::string folder = prepareYearFolder(ctx, db::codepage::toUtf8(t.asString("SIRKET_KOD")), row);
        auto& s = dm.Sirket5_Ds;
        s.append();
        fields::copy(t, s, fields::sirket());
        s.set("CALISMAYILI", static_cast<std::int64_t>(ctx.companies.year(row)));
        s.post();
        registerYearAndRules(ctx, folder);
    }
    return true;
}

}  // namespace transfer
