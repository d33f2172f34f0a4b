// An operator that answers the run from a script and records what it was shown: the tests' front end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Operator.h"
#include "transfer/company/CompanyList.h"

namespace testsupport {

class ScriptedOperator : public core::Operator {
public:
    struct Message {
        std::string kind;  // "box", "plain", "error"
        std::string text, title;
        core::Icon icon = core::Icon::None;
    };

    // Answers of the login dialog, one per showing; nothing left means "cancelled".
    std::vector<std::optional<std::string>> passwords{std::string("masterkey")};
    // Called when the company list dialog is shown (edit years here).
    std::function<void(transfer::CompanyList&)> onCompanyList;
    // Called when the run turns to a company, after the pre-flight check: a test changes the old data here to
    // meet what the check cannot foresee (a source changed while the run works).
    std::function<void(const std::string&)> onCompany;

    std::vector<Message> messages;
    std::vector<std::string> companyTexts;
    std::vector<std::string> progressTexts;  // each distinct text of the transfers, in order
    std::vector<std::string> readingTexts;   // copying and reading the old databases, likewise
    std::vector<int> progressMaxima;
    int loginShown = 0;
    int companyListShown = 0;
    int lastMax = 0, lastPosition = 0;
    long pumps = 0;
    bool running = false, closed = false;
    std::string completionDetails;
    std::vector<std::string> preflightReports;  // each report of the pre-flight check, as shown
    std::vector<std::string> checkTexts;        // progress texts of the pre-flight check and the reconciliation
    std::vector<std::string> listed;  // company list rows as "code|year|path" when shown

    std::optional<std::string> askPassword() override;
    void editCompanyYears(transfer::CompanyList& list) override;
    void messageBox(const std::string& text, const std::string& title, core::Icon icon) override;
    void plainMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    void setProgressMax(int maximum) override;
    void setProgressPosition(int position) override { lastPosition = position; }
    void setProgressText(const std::string& text) override;
    void setCompanyText(const std::string& text) override {
        companyTexts.push_back(text);
        if (onCompany) onCompany(text);
    }
    void processMessages() override { ++pumps; }
    void setRunning(bool r) override { running = r; }
    void closeMainWindow() override { closed = true; }
    // Recorded as the message box it is, its details apart.
    void completed(const std::string& text, const std::string& details) override {
        messages.push_back({"box", text, "Bilgi", core::Icon::Information});
        completionDetails = details;
    }
    void showPreflightReport(const std::string& text) override { preflightReports.push_back(text); }

    // The texts of all messages, for assertions.
    std::string allMessages() const;
};

}  // namespace testsupport
