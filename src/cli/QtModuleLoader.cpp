/*
 * Finds the Qt module, opens it and passes requests to its operations. The first call that needs
 * the module tries two places and keeps the outcome, success or failure, for the rest of the
 * process. Later calls use that outcome, and running an operation looks its name up in the
 * module's table and turns the returned code back into an exception.
 */
#include "cli/QtModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

#include "cli/QtModule.h"
#include "lapdata/Errors.h"

namespace kestrion::cli {

namespace {

#ifndef KESTRION_QT_MODULE_DIR
#define KESTRION_QT_MODULE_DIR "../lib/kestrion"
#endif

// The folder of the running program, with a separator at its end; empty when unknown.
std::string ProgramFolder()
{
    std::vector<char> path(4096);
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    const std::string exe(path.data(), static_cast<std::size_t>(n));
    // "/usr/bin/kestrion-cli" gives "/usr/bin/". Without a slash, npos + 1 wraps to 0 and the
    // result is empty.
    return exe.substr(0, exe.rfind('/') + 1);
}

struct Opened {
    const KestrionQtModule* table = nullptr;
    std::string problem;
};

// Opens the module once, at the first call.
const Opened& Open()
{
    static const Opened opened = [] {
        Opened result;
        const std::string folder = ProgramFolder();
        for (const std::string& candidate :
             {folder + KESTRION_QT_MODULE_DIR + "/" + kQtModuleFile, folder + kQtModuleFile}) {
            // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a drawing.
            // The handle is not kept or closed for an accepted module, because the table and its
            // functions live inside it.
            void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                const char* error = ::dlerror();
                // Failures of both places are joined with "; ", so the user sees why each was
                // turned down.
                result.problem += (result.problem.empty() ? "" : "; ") + std::string(error ? error : candidate);
                continue;
            }
            using TableFunction = const KestrionQtModule* (*)();
            const auto function = reinterpret_cast<TableFunction>(::dlsym(handle, kQtModuleSymbol));
            const KestrionQtModule* table = function != nullptr ? function() : nullptr;
            // The abi is compared before any entry is used, since requests carry C++ types whose
            // layout both sides must share.
            if (table == nullptr || table->abi != kQtModuleAbi) {
                result.problem = candidate + " is not the Qt module of this kestrion-cli";
                continue;
            }
            result.table = table;
            result.problem.clear();
            break;
        }
        return result;
    }();
    return opened;
}

}  // namespace

const QtModule* QtModule::Get()
{
    static const std::optional<QtModule> module =
        Open().table != nullptr ? std::optional<QtModule>(QtModule(*Open().table)) : std::nullopt;
    return module ? &*module : nullptr;
}

const std::string& QtModule::Problem()
{
    return Open().problem;
}

void QtModule::Run(const char* operation, void* request) const
{
    for (std::uint32_t i = 0; i < m_table.count; ++i) {
        const KestrionQtEntry& entry = m_table.entries[i];
        if (std::strcmp(entry.name, operation) != 0)
            continue;
        // Holds up to 1023 characters of the operation's text, which becomes the exception's
        // message. Exceptions do not cross the module's C interface, so the outcome code tells
        // which type to throw here.
        char message[1024] = "";
        const int outcome = entry.run(request, message, sizeof message);
        if (outcome == kQtDone)
            return;
        if (outcome == kQtArithmeticFailed)
            throw ArithmeticError(message);
        throw Error(message);
    }
    throw Error(std::string("The Qt module of kestrion-cli has no operation \"") + operation + "\".");
}

}  // namespace kestrion::cli
