/*
 * Plays the user's part in tests: every prompt is first appended to one shared history, then Ask
 * and PickFile take the front of their own queues, so answers and files need queuing in order only
 * among their own kind.
 */
#include "ScriptedPrompts.h"

#include <stdexcept>

namespace kestrion::testing {

void ScriptedPrompts::ShowMessage(const std::string& title, const std::string& text)
{
    m_history.push_back({Shown::Kind::Message, title, text, {}, {}});
}

Answer ScriptedPrompts::Ask(const Question& question)
{
    m_history.push_back({Shown::Kind::Question, question.title, question.text, question, {}});
    // The question is already recorded when this throws, and the check must precede front(), which
    // is undefined on an empty deque.
    if (m_answers.empty())
        throw std::logic_error("unexpected question: " + question.text);
    const Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

void ScriptedPrompts::ReportError(const std::string& text)
{
    m_history.push_back({Shown::Kind::Error, "Kestrion", text, {}, {}});
}

std::optional<std::string> ScriptedPrompts::PickFile(const FileDialogRequest& request)
{
    m_history.push_back({Shown::Kind::FileDialog, request.title, {}, {}, request});
    if (m_files.empty())
        throw std::logic_error("unexpected file dialog");
    // A queued nullopt is handed back like a path; only an empty queue counts as unexpected.
    auto f = m_files.front();
    m_files.pop_front();
    return f;
}

std::vector<std::string> ScriptedPrompts::Errors() const
{
    std::vector<std::string> out;
    // Filters the shared history, so errors come out in the order they were reported.
    for (const auto& s : m_history)
        if (s.kind == Shown::Kind::Error)
            out.push_back(s.text);
    return out;
}

std::vector<std::string> ScriptedPrompts::Messages() const
{
    std::vector<std::string> out;
    for (const auto& s : m_history)
        if (s.kind == Shown::Kind::Message)
            out.push_back(s.title + ": " + s.text);
    return out;
}

}  // namespace kestrion::testing
