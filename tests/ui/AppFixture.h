#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <memory>

#include "ProgramDirFixture.h"
#include "ScriptedPrompts.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"

namespace kestrion::testing {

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
        auto* w = parent.findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    CurrentProgramDir programDir;
    ScriptedPrompts prompts;
    std::unique_ptr<Application> app;
};

}  // namespace kestrion::testing
