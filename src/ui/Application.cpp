#include "ui/Application.h"

#include <QGuiApplication>
#include <QScreen>
#include <filesystem>

#include "ui/DelLap.h"
#include "ui/Laps.h"
#include "ui/Rer3Urer.h"
#include "ui/carabout.h"

namespace kestrion {

Application::Application(Prompts* prompts) : m_prompts(prompts != nullptr ? prompts : &m_qtPrompts)
{
    m_form1 = std::make_unique<TForm1>(*m_prompts);
    m_qtPrompts.SetParent(m_form1.get());
    m_form3 = std::make_unique<TForm3>();
    m_form4 = std::make_unique<TForm4>(m_form1->State(), *m_prompts);
    m_form2 = std::make_unique<TForm2>(*m_form1, *m_prompts);
    m_form1->SetWindows(m_form2.get(), m_form3.get(), m_form4.get());
}

Application::~Application() = default;

void Application::ShowMainWindow()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_form1->move(area.center() - QPoint(m_form1->width() / 2, m_form1->height() / 2));
    }
    m_form1->show();
}

}  // namespace kestrion

namespace kestrion {

void Application::OpenFromArguments(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return;
    const std::string path = std::filesystem::absolute(arguments.front()).string();
    m_form1->RunCommand([&] { m_form1->OpenLapFile(path); });
}

}  // namespace kestrion
