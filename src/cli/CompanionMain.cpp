#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>

#include "cli/Commands.h"
#include "cli/CompanionHandOver.h"
#include "cli/QtImageDrawing.h"
#include "lapdata/Errors.h"
#include "lapdata/ProcessLimits.h"
#include "lapdata/SignalCleanup.h"

namespace {

// Qt lets some exceptions out where none may pass (a std::bad_alloc from QPainter::end in the
// painter's destructor while the first one unwinds), and the program would abort. It ends as
// a failed command instead, saying what happened: the drawing is in memory until it is complete,
// so no file of it has been written.
[[noreturn]] void EndOnUncaughtException()
{
    // Memory may be short: nothing here allocates.
    const char* text = "The command failed unexpectedly.";
    const char* detail = "";
    if (const std::exception_ptr failure = std::current_exception()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            text = kestrion::kOutOfMemoryText;
        } catch (const std::exception& e) {
            text = "The command failed unexpectedly: ";
            detail = e.what();
        } catch (...) {
        }
    }
    std::fprintf(stderr, "kestrion-cli: %s%s\n", text, detail);
    std::fflush(stderr);
    std::_Exit(1);
}

// Under an address space limit (ulimit -v) Qt can crash where it uses memory that it failed to get
// (the PDF engine as it embeds the fonts). There the crash is said as the lack of memory it most
// likely is, and the command ends with exit code 1 before any file of it was written. Without a
// limit a crash stays a crash.
char crashText[256];
std::size_t crashTextSize = 0;

void SayCrashesUnderAMemoryLimit()
{
    const std::string space = kestrion::AddressSpaceLimit();
    if (space.empty())
        return;
    const int n =
        std::snprintf(crashText, sizeof crashText,
                      "kestrion-cli: The drawing crashed, most likely for lack of memory: %s.\n", space.c_str());
    crashTextSize = n > 0 ? std::min(static_cast<std::size_t>(n), sizeof crashText - 1) : 0;
    struct sigaction action {};
    action.sa_handler = [](int) {
        [[maybe_unused]] const ssize_t written = ::write(2, crashText, crashTextSize);
        ::_exit(1);
    };
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
    ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

// kestrion-cli-qt: kestrion-cli with its drawing done by Qt. kestrion-cli runs it for the commands
// that draw PNG, PDF or the analysis charts, with the same arguments.
int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], kestrion::cli::kCompanionTrialArgument) == 0)
        return 0;
    kestrion::InstallSignalCleanup();
    kestrion::cli::HoldOutput(stdout);
    std::set_terminate(EndOnUncaughtException);
    SayCrashesUnderAMemoryLimit();
    kestrion::cli::QtImageDrawing images;
    const int code = kestrion::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, images);
    return kestrion::cli::FinishOutput(code, stdout, std::cerr);
}
