#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrion {

enum class Answer { Ok, Yes, No, Cancel, Retry };
enum class Icon { None, Question, Warning, Error };

struct Question {
    std::string title;
    std::string text;
    std::vector<Answer> buttons;  // in the order shown
    Answer defaultButton = Answer::Ok;
    Icon icon = Icon::None;
};

// An open or save file dialog. The filter is one entry: its description and its pattern.
struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    std::string title;  // empty: the platform's default
    std::string filterDescription;
    std::string filterPattern;
    std::string defaultExtension;  // added to a name typed without one, without its dot
    std::string initialFolder;     // empty: where the platform chooses
    std::string fileName;          // the name field's starting text
    bool fileMustExist = false;
    bool confirmOverwrite = false;

    // A save dialog for an export: one filter, a default extension, and the question before a
    // file is replaced.
    static FileDialogRequest Export(std::string title, std::string description, std::string pattern,
                                    std::string extension, std::string folder)
    {
        FileDialogRequest dialog;
        dialog.kind = Kind::Save;
        dialog.title = std::move(title);
        dialog.filterDescription = std::move(description);
        dialog.filterPattern = std::move(pattern);
        dialog.defaultExtension = std::move(extension);
        dialog.initialFolder = std::move(folder);
        dialog.confirmOverwrite = true;
        return dialog;
    }
};

// Everything the core shows to or asks of the user goes through this interface: the window answers
// with real message boxes and dialogs, tests with scripted answers, the command line with stderr.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A message box with an OK button alone and no icon; returns when the user has closed it.
    virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
    // A confirmation box; Escape or closing the box answers Cancel when Cancel is a button.
    virtual Answer Ask(const Question& question) = 0;
    // The platform's error report: a message box titled "Kestrion" with the error's text.
    virtual void ReportError(const std::string& text) = 0;
    // The chosen file's full path, or nothing when the dialog was cancelled.
    virtual std::optional<std::string> PickFile(const FileDialogRequest& request) = 0;
};

}  // namespace kestrion
