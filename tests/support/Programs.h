// The program's own commands started as a user starts them: arguments, standard input, environment; what they
// print and their exit status.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the program did not exit by itself
    std::string out, err;
};

// Runs exe with args, input as its standard input and env (NAME=VALUE) added to its environment; its
// standard input, output and error pass through files in dir.
ProgramResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& input,
                         const std::string& dir, const std::vector<std::string>& env = {});

}  // namespace testsupport
