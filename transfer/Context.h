// What every transfer works with: the data module positioned on the current company, the operator, and the
// main window's options. Transfers take nothing else and return nothing (the company transfers return
// whether companies were registered). A run makes one context and every transfer of the run shares it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/Operator.h"
#include "core/Options.h"
#include "db/DataModule.h"
#include "db/Value.h"
#include "transfer/company/CompanyList.h"

namespace transfer {

struct Context {
    db::TDM& dm;
    core::Operator& op;
    const core::Options& options;
    CompanyList& companies;
    std::string personel;  // the operator name of "Kaydeden Personel", Windows-1254
    db::Date today;        // the date of the run
    // Called by the company transfer once the company list is confirmed, before the first folder, copy or
    // registry row is written. False stops the company transfer with nothing written (the hook has told the
    // operator why); the company transfer then returns false.
    std::function<bool()> beforeWriting;

    // The rates of a Kobaltin company's doviz.DB by currency code (ALIS, SATIS of the first row of each code).
    // doviz.DB has no index to look a code up by: it is read once per company, when the first opening entry
    // needs a rate, instead of once per entry. The customer transfer forgets them when it opens the company's
    // table.
    struct ParadoxRates {
        std::string folder;
        bool read = false;
        std::map<std::string, std::pair<db::Value, db::Value>> byCode;
    };
    ParadoxRates paradoxRates;

    Context(db::TDM& dm, core::Operator& op, const core::Options& options, CompanyList& companies);

    // Progress bar of the main window: maximum, position 0, text; then one step per source record, which also
    // lets the window process pending messages.
    void progressStart(int maximum, const std::string& textUtf8);
    void progressStep();
    int progressPosition() const { return position_; }

private:
    int position_ = 0;
};

}  // namespace transfer
