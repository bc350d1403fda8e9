#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/QtPrompts.h"

namespace kestrion {

class Prompts;
class TForm1;
class TForm2;
class TForm3;
class TForm4;

// The program's four windows, created in start-up order: the main window first (its creation reads
// "Directry.TXT"), then About, Help and run deletion, the last three hidden.
class Application {
public:
    // With no prompts given, real message boxes and dialogs are used.
    explicit Application(Prompts* prompts = nullptr);
    ~Application();

    // Shows the main window at the centre of the screen.
    void ShowMainWindow();
    // Opens the first lap file named among the program's arguments, as the Open command would.
    void OpenFromArguments(const std::vector<std::string>& arguments);

    TForm1& Form1() { return *m_form1; }
    TForm2& Form2() { return *m_form2; }
    TForm3& Form3() { return *m_form3; }
    TForm4& Form4() { return *m_form4; }

private:
    QtPrompts m_qtPrompts;
    Prompts* m_prompts;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
    std::unique_ptr<TForm2> m_form2;
};

}  // namespace kestrion
