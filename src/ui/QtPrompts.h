#pragma once

#include "lapdata/Prompts.h"

class QWidget;

namespace kestrion {

// The user's side of Prompts: real message boxes and file dialogs, modal to the given window.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }

    void ShowMessage(const std::string& title, const std::string& text) override;
    Answer Ask(const Question& question) override;
    void ReportError(const std::string& text) override;
    std::optional<std::string> PickFile(const FileDialogRequest& request) override;

private:
    QWidget* m_parent = nullptr;
};

}  // namespace kestrion
