#include "Console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace batch::console {

namespace {

// The signals that can end or stop the program while it waits for the password; each is held back until the
// terminal is as it was, then delivered as it would have been.
const int kSignals[] = {SIGALRM, SIGHUP, SIGINT, SIGPIPE, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t caught[NSIG];

extern "C" void remember(int signo) { caught[signo] = 1; }

bool anyCaught() {
    return std::any_of(std::begin(kSignals), std::end(kSignals), [](int s) { return caught[s] != 0; });
}

// The terminal's echo off, and the signals above only noted, for as long as it lives.
class Hidden {
public:
    explicit Hidden(int fd) : fd_(fd) {
        for (int s : kSignals) caught[s] = 0;
        struct sigaction note {};
        sigemptyset(&note.sa_mask);
        note.sa_flags = 0;  // not restarted: a signal ends the wait for the next key
        note.sa_handler = remember;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &note, &old_[i]);
        if (::tcgetattr(fd_, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
            changed_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~Hidden() {
        if (changed_)
            while (::tcsetattr(fd_, TCSAFLUSH, &saved_) == -1 && errno == EINTR) {
            }
        for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    }
    Hidden(const Hidden&) = delete;
    Hidden& operator=(const Hidden&) = delete;

private:
    int fd_;
    termios saved_{};
    bool changed_ = false;
    struct sigaction old_[std::size(kSignals)] {};
};

void wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

std::optional<std::string> readHidden(int fd, const std::string& prompt, std::FILE* to) {
    for (;;) {
        std::string line;
        bool complete = false;
        {
            Hidden hidden(fd);
            std::fputs(prompt.c_str(), to);
            std::fflush(to);
            for (;;) {
                if (anyCaught()) break;
                char c = 0;
                const ssize_t n = ::read(fd, &c, 1);
                if (n == 1) {
                    if (c == '\n') {
                        complete = true;
                        break;
                    }
                    line += c;
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    break;  // end of input, or the terminal is gone
                }
            }
        }
        // The Enter typed was not echoed either.
        std::fputc('\n', to);
        std::fflush(to);
        // Now that the terminal is itself again, each signal noted takes its usual course: Ctrl-C ends the
        // program; Ctrl-Z stops it, and once it is continued the prompt comes again.
        bool again = false;
        for (int s : kSignals) {
            if (!caught[s]) continue;
            caught[s] = 0;
            ::kill(::getpid(), s);
            again = again || s == SIGTSTP || s == SIGTTIN || s == SIGTTOU;
        }
        if (again && !complete) {
            wipe(line);
            continue;
        }
        if (!complete) {
            wipe(line);
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
    }
}

std::size_t width(const std::string& utf8) {
    // Every byte but a continuation byte starts a character.
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padRight(const std::string& text, std::size_t columns) {
    const std::size_t w = width(text);
    return w >= columns ? text : text + std::string(columns - w, ' ');
}

std::string padLeft(const std::string& text, std::size_t columns) {
    const std::size_t w = width(text);
    return w >= columns ? text : std::string(columns - w, ' ') + text;
}

}  // namespace batch::console
