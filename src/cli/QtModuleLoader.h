#pragma once

#include <string>

struct KestrionQtModule;

namespace kestrion::cli {

// The Qt module of kestrion-cli, opened when a command first needs it and left open until the
// program ends. It is looked for in the program's library folder of an installed program
// (KESTRION_QT_MODULE_DIR, relative to the program's folder) and beside the program (the build).
class QtModule {
public:
    // The module, or null when it cannot be opened (a build without Qt, or a program copied
    // without it); Problem() then says why.
    static const QtModule* Get();
    static const std::string& Problem();

    // Runs the operation named with its request. Throws ArithmeticError or Error with the
    // module's text when it fails, and Error when the module has no such operation.
    void Run(const char* operation, void* request) const;

private:
    explicit QtModule(const KestrionQtModule& table) : m_table(table) {}
    const KestrionQtModule& m_table;
};

}  // namespace kestrion::cli
