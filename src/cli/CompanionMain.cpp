#include <iostream>

#include "cli/Commands.h"
#include "cli/QtImageDrawing.h"
#include "lapdata/SignalCleanup.h"

// kestrion-cli-qt: kestrion-cli with its drawing done by Qt. kestrion-cli runs it for the commands
// that draw PNG, PDF or the analysis charts, with the same arguments.
int main(int argc, char* argv[])
{
    kestrion::InstallSignalCleanup();
    kestrion::cli::QtImageDrawing images;
    const int code = kestrion::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, images);
    return kestrion::cli::FinishOutput(code, stdout, std::cerr);
}
