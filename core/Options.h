// What the operator chose on the main window. The run and the transfers read it while they work.
// Folder and name texts are UTF-8 (as typed).
#pragma once

#include <string>

namespace core {

inline constexpr const char* kDefaultMirkadoSource = "C:\\TORVANEX\\MIRKADO4\\DATA";
inline constexpr const char* kDefaultKobaltinSource = "C:\\TORVANEX\\ZKT3\\DATA";
inline constexpr const char* kDefaultTarget = "C:\\TORVANEX\\SELVANTO5\\DATA";

// The old installation the data comes from (the window's version choice RadioSURUM).
enum class SourceKind {
    InterBase,  // Mirkado 4: Sirket.GDB and a MIRKADO.GDB per company
    Paradox,    // Kobaltin: sirket.DB and a company's Paradox tables per company
};

struct Options {
    SourceKind sourceKind = SourceKind::InterBase;
    std::string DKaynak = kDefaultMirkadoSource;
    std::string DrHedef = kDefaultTarget;
    std::string Edit1 = "Yetkili";  // "Kaydeden Personel"
    bool CheckCARI = true;
    bool CheckCRBK = true;
    bool CheckCRGR = true;
    bool CheckSTOK = true;
    bool CheckSTBK = true;
    bool CheckSTGR = true;
    bool CheckOTEL = true;
    bool CheckTAKSIT = true;

    bool interBase() const { return sourceKind == SourceKind::InterBase; }
    bool paradox() const { return sourceKind == SourceKind::Paradox; }
};

}  // namespace core
