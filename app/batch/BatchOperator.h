// The console front end: answers the run from the command line and reports on the console (UTF-8).
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "core/Operator.h"

namespace batch {

class BatchOperator : public core::Operator {
public:
    BatchOperator(std::FILE* progress, std::FILE* messages, std::FILE* report = stdout)
        : progress_(progress), messages_(messages), report_(report) {}

    std::string password;                // the first line of standard input, already filtered
    bool terminal = false;               // standard input is a terminal: the password is asked there, unechoed
    std::map<std::string, int> years;    // --year CODE=YEAR

    std::optional<std::string> askPassword() override;
    void editCompanyYears(transfer::CompanyList& list) override;
    void messageBox(const std::string& text, const std::string& title, core::Icon icon) override;
    void plainMessage(const std::string& text) override;
    void showError(const std::string& text) override;
    void setProgressMax(int maximum) override;
    void setProgressPosition(int position) override { position_ = position; }
    void setProgressText(const std::string& text) override;
    void setProgressUnit(const std::string& unit) override { unit_ = unit; }
    void setCompanyText(const std::string& text) override;
    void processMessages() override {}
    void setRunning(bool) override {}
    // The details are the command's result: main prints them on standard output, the rows in columns.
    void completed(const std::string& message, const std::string& details) override;
    // The pre-flight check's list goes where the summary goes: it is the command's result.
    void showPreflightReport(const std::string& text) override;

private:
    void flushProgress();
    void print(std::FILE* to, const std::string& text);
    std::FILE* progress_;
    std::FILE* messages_;
    std::FILE* report_;
    std::string text_;
    std::string unit_ = "kayıt";
    int maximum_ = 0, position_ = 0;
    bool open_ = false;
};

}  // namespace batch
