#include <iostream>

#include "cli/Commands.h"
#include "lapdata/SignalCleanup.h"

int main(int argc, char* argv[])
{
    kestrion::InstallSignalCleanup();
    const int code = kestrion::cli::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    return kestrion::cli::FinishOutput(code, stdout, std::cerr);
}
