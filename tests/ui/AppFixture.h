#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <memory>
#include <string>

#include "ProgramDirFixture.h"
#include "ScriptedPrompts.h"
#include "ui/Application.h"
#include "ui/DeleteRunDialog.h"
#include "ui/MainWindow.h"
#include "ui/PlotArea.h"

namespace kestrion::testing {

// The child of parent with the given object name; a failure when there is none.
template <class T>
T* Child(const QObject& parent, const std::string& name)
{
    auto* w = parent.findChild<T*>(QString::fromStdString(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The whole program started in a fresh program directory, with scripted answers to its dialogs.
class RunningProgram : public ::testing::Test {
protected:
    // Starts the program with the given "Directry.TXT" (none when null) and help text.
    void Start(const char* directoryText = "/setups\r\n/replays\r\n", const char* helpText = "Help text\r\n")
    {
        if (directoryText != nullptr)
            programDir.Dir().Write("Directry.TXT", directoryText);
        if (helpText != nullptr)
            programDir.Dir().Write("README.TXT", helpText);
        // Remembered settings are the test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(programDir.Dir().File("config")));
        app = std::make_unique<Application>(&prompts);
    }
    MainWindow& Main() { return app->Main(); }
    template <class T>
    T* Find(const QObject& parent, const char* name)
    {
        return Child<T>(parent, name);
    }
    // The main window's controls, found by their design names.
    QPushButton* Button(const char* name) { return Child<QPushButton>(Main(), name); }
    QLabel* Label(const char* name) { return Child<QLabel>(Main(), name); }
    QRadioButton* Radio(const char* name) { return Child<QRadioButton>(Main(), name); }
    PlotArea* Plot() { return Child<PlotArea>(Main(), "PlotArea"); }
    // The legend of run slot index + 1.
    QCheckBox* HideBox(int index) { return Child<QCheckBox>(Main(), "CheckBox" + std::to_string(index + 1)); }
    QLabel* DriverLabel(int index) { return Child<QLabel>(Main(), "Driver" + std::to_string(index + 1) + "Label"); }
    QLabel* SetupLabel(int index) { return Child<QLabel>(Main(), "SetupLabel" + std::to_string(index + 1)); }
    QLabel* RunLabel(int index) { return Child<QLabel>(Main(), "Plot" + std::to_string(index + 1) + "Label"); }
    // The deletion dialog's button of run index + 1, and its other buttons.
    QPushButton* RunButton(int index)
    {
        return Child<QPushButton>(app->DeleteDialog(), "RunButton" + std::to_string(index + 1));
    }
    QPushButton* DialogButton(const char* name) { return Child<QPushButton>(app->DeleteDialog(), name); }

    CurrentProgramDir programDir;
    ScriptedPrompts prompts;
    std::unique_ptr<Application> app;
};

}  // namespace kestrion::testing
