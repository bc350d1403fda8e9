#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "lapdata/Prompts.h"

namespace kestrion::testing {

// Prompts that record everything asked and give prepared answers in order. A question or file
// dialog without a prepared answer fails the test through an exception.
class ScriptedPrompts : public Prompts {
public:
    struct Shown {
        enum class Kind { Message, Question, Error, FileDialog } kind;
        std::string title;
        std::string text;
        Question question;         // for Question
        FileDialogRequest dialog;  // for FileDialog
    };

    void ShowMessage(const std::string& title, const std::string& text) override;
    Answer Ask(const Question& question) override;
    void ReportError(const std::string& text) override;
    std::optional<std::string> PickFile(const FileDialogRequest& request) override;

    void QueueAnswer(Answer answer) { m_answers.push_back(answer); }
    void QueueFile(std::optional<std::string> path) { m_files.push_back(std::move(path)); }

    const std::vector<Shown>& History() const { return m_history; }
    std::vector<std::string> Errors() const;
    std::vector<std::string> Messages() const;  // "title: text" of each plain message
    bool Idle() const { return m_answers.empty() && m_files.empty(); }

private:
    std::vector<Shown> m_history;
    std::deque<Answer> m_answers;
    std::deque<std::optional<std::string>> m_files;
};

}  // namespace kestrion::testing
