#pragma once

#include <memory>
#include <string>
#include <vector>

#include "document/LapDocument.h"
#include "ui/QtPrompts.h"

namespace kestrion {

class Prompts;
class MainWindow;
class DeleteRunDialog;
class AboutWindow;
class HelpWindow;

// The open lap document and the program's four windows, created in start-up order: the main window first (its creation
// reads "Directry.TXT"), then About, Help and run deletion, the last three hidden.
class Application {
public:
    // With no prompts given, real message boxes and dialogs are used.
    explicit Application(Prompts* prompts = nullptr);
    ~Application();

    // Shows the main window at the centre of the screen.
    void ShowMainWindow();
    // Opens the first lap file named among the program's arguments, as the Open command would.
    void OpenFromArguments(const std::vector<std::string>& arguments);

    LapDocument& Document() { return m_document; }
    MainWindow& Main() { return *m_mainWindow; }
    DeleteRunDialog& DeleteDialog() { return *m_deleteDialog; }
    AboutWindow& About() { return *m_aboutWindow; }
    HelpWindow& Help() { return *m_helpWindow; }

private:
    QtPrompts m_qtPrompts;
    Prompts* m_prompts;
    LapDocument m_document;  // outlives the windows that show it
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<AboutWindow> m_aboutWindow;
    std::unique_ptr<HelpWindow> m_helpWindow;
    std::unique_ptr<DeleteRunDialog> m_deleteDialog;
};

}  // namespace kestrion
