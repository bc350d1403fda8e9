#pragma once

#include <iosfwd>

#include "lapdata/Prompts.h"

namespace kestrion::cli {

// The core's messages on the command line: every message and error is printed to the stream as
// "kestrion-cli: TITLE: TEXT". Nothing is asked interactively: a question is answered with
// Cancel when it offers Cancel and with its default button otherwise, and a file dialog is
// taken as cancelled.
class StderrPrompts : public Prompts {
public:
    explicit StderrPrompts(std::ostream& err) : m_err(err) {}

    void ShowMessage(const std::string& title, const std::string& text) override;
    Answer Ask(const Question& question) override;
    void ReportError(const std::string& text) override;
    std::optional<std::string> PickFile(const FileDialogRequest& request) override;

private:
    std::ostream& m_err;
};

}  // namespace kestrion::cli
