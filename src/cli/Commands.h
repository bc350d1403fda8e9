#pragma once

#include <chrono>
#include <cstdio>
#include <iosfwd>
#include <string>
#include <vector>

namespace kestrion::cli {

// Exit codes of kestrion-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;    // input/output, unreadable or invalid input
inline constexpr int kExitRefused = 2;  // refused by one of the system's own rules
inline constexpr int kExitUsage = 64;

class ImageDrawing;

// Runs kestrion-cli with its arguments (without the program name), writing results to out and
// messages to err, and drawing what needs Qt through images. Returns the exit code.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, ImageDrawing& images);

// How long a command waits for another Kestrion to finish with the files it changes.
inline constexpr std::chrono::milliseconds kDefaultLockWait{10000};

// Called before anything is printed to the standard output (out): when it is no terminal, up to
// 64 KiB of output are kept until FinishOutput flushes them, so that a failed write is found there
// with its reason. stdio keeps only the error flag of a write that fails while the output is
// being printed, not the reason.
void HoldOutput(std::FILE* out);

// Flushes and closes the standard output (out) after Run: when that fails, says so on err and
// turns a successful exit code into kExitError. Returns the exit code.
int FinishOutput(int exitCode, std::FILE* out, std::ostream& err);

}  // namespace kestrion::cli
