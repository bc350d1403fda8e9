#include "cli/StderrPrompts.h"

#include <algorithm>
#include <ostream>

namespace kestrion::cli {

void StderrPrompts::ShowMessage(const std::string& title, const std::string& text)
{
    m_err << "kestrion-cli: " << title << ": " << text << '\n';
}

Answer StderrPrompts::Ask(const Question& question)
{
    // Cancel changes nothing wherever the core offers it, so it is the safe answer without a user.
    const bool canCancel =
        std::find(question.buttons.begin(), question.buttons.end(), Answer::Cancel) != question.buttons.end();
    const Answer answer = canCancel ? Answer::Cancel : question.defaultButton;
    m_err << "kestrion-cli: " << question.title << ": " << question.text << " ("
          << (answer == Answer::Cancel ? "cancelled" : "default answer") << ")\n";
    return answer;
}

void StderrPrompts::ReportError(const std::string& text)
{
    m_err << "kestrion-cli: " << text << '\n';
}

std::optional<std::string> StderrPrompts::PickFile(const FileDialogRequest&)
{
    return std::nullopt;
}

}  // namespace kestrion::cli
