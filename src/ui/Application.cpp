/*
 * Builds the document and the windows around it, then lets the caller centre and show the main
 * window and open a file named on the command line. The main, help and deletion windows work with
 * the same prompts, so a set passed to the constructor serves them all.
 */
#include "ui/Application.h"

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "ui/AboutWindow.h"
#include "ui/DeleteRunDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

namespace kestrion {

// Members are initialised in declaration order: m_prompts comes before m_document, so the pointer
// is already set when the document takes *m_prompts.
Application::Application(Prompts* prompts)
    : m_prompts(prompts != nullptr ? prompts : &m_qtPrompts), m_document(*m_prompts)
{
    m_mainWindow = std::make_unique<MainWindow>(m_document, *m_prompts);
    m_qtPrompts.SetParent(m_mainWindow.get());
    m_aboutWindow = std::make_unique<AboutWindow>();
    m_helpWindow = std::make_unique<HelpWindow>(m_document.State(), *m_prompts);
    m_deleteDialog = std::make_unique<DeleteRunDialog>(m_document, *m_prompts);
    m_mainWindow->SetWindows(m_deleteDialog.get(), m_aboutWindow.get(), m_helpWindow.get());
}

Application::~Application() = default;

void Application::ShowMainWindow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // move() takes the top left corner, hence half the size off the centre: a 400 by 300
        // window centred on (960, 540) goes to (760, 390).
        m_mainWindow->move(area.center() - QPoint(m_mainWindow->width() / 2, m_mainWindow->height() / 2));
    }
    m_mainWindow->show();
}

}  // namespace kestrion

namespace kestrion {

void Application::OpenFromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return;
    // A relative name is kept as given when the current directory is gone; opening it then says why.
    std::error_code noDirectory;
    const auto absolute = std::filesystem::absolute(arguments.front(), noDirectory);
    const std::string path = noDirectory ? arguments.front() : absolute.string();
    m_mainWindow->RunCommand([&] { m_mainWindow->OpenLapFile(path); });
}

}  // namespace kestrion
