// What the batch command needs of a console: a password read from the terminal without echo, and text laid
// out in columns as the terminal shows it.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace batch::console {

// Writes `prompt` to `to` and reads one line from the terminal `fd` with its echo off. The terminal is put
// back as it was on every way out: the line read, end of input, a failure, and a signal (Ctrl-C, a hang-up,
// Ctrl-Z: the signal then takes its usual course, and after Ctrl-Z and `fg` the prompt comes again). Nothing
// when the input ended before a line (Ctrl-D).
std::optional<std::string> readHidden(int fd, const std::string& prompt, std::FILE* to);

// The columns a UTF-8 text takes on a terminal: one per character, Turkish letters included.
std::size_t width(const std::string& utf8);

// `text` with blanks after it (left-aligned) or before it (right-aligned) up to `columns` columns.
std::string padRight(const std::string& text, std::size_t columns);
std::string padLeft(const std::string& text, std::size_t columns);

}  // namespace batch::console
