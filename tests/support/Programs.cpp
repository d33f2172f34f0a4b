/*
 * Runs a program in a forked child with its standard streams redirected to files in dir, waits for
 * it to end, then reads back its output and exit status. The input is written to dir/stdin before
 * the fork, and stdout and stderr are read only after the child ends, so dir must exist and be
 * writable.
 */
#include "Programs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "FbTestDb.h"

namespace testsupport {

ProgramResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& input,
                         const std::string& dir, const std::vector<std::string>& env) {
    const std::string in = dir + "/stdin", out = dir + "/stdout", err = dir + "/stderr";
    std::ofstream(in, std::ios::binary) << input;
    std::vector<std::string> settings = env;  // putenv keeps the strings: they outlive the exec
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!std::freopen(in.c_str(), "r", stdin) || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            ::_exit(126);
        for (auto& e : settings) ::putenv(e.data());
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileBytes(out), fileBytes(err)};
}

}  // namespace testsupport
