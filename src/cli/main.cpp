#include <iostream>

#include "cli/Commands.h"
#include "cli/CompanionHandOver.h"
#include "lapdata/SignalCleanup.h"

// kestrion-cli: links no Qt; what needs Qt is handed over to kestrion-cli-qt.
int main(int argc, char* argv[])
{
    kestrion::InstallSignalCleanup();
    kestrion::cli::HoldOutput(stdout);
    const std::vector<std::string> args(argv + 1, argv + argc);
    kestrion::cli::CompanionHandOver images(args);
    const int code = kestrion::cli::Run(args, std::cout, std::cerr, images);
    return kestrion::cli::FinishOutput(code, stdout, std::cerr);
}
