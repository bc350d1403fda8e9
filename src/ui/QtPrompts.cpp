/*
 * Turns the program's questions, messages and file requests into Qt dialogs and the user's choices
 * back into the program's own types. Each dialog lives on the stack and is run with exec, which
 * blocks the caller while a nested event loop runs. Titles, questions and plain messages are read
 * as UTF-8, while error reports and paths use the locale's encoding.
 */
#include "ui/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "ui/QtText.h"

namespace kestrion {

namespace {

// Ask uses this mapping in both directions, to add the buttons and to find the answer behind the
// clicked one, so no two answers may share a button.
QMessageBox::StandardButton ToStandard(Answer a)
{
    switch (a) {
        case Answer::Ok:
            return QMessageBox::Ok;
        case Answer::Yes:
            return QMessageBox::Yes;
        case Answer::No:
            return QMessageBox::No;
        case Answer::Cancel:
            return QMessageBox::Cancel;
        case Answer::Retry:
            return QMessageBox::Retry;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon ToIcon(Icon icon)
{
    switch (icon) {
        case Icon::None:
            return QMessageBox::NoIcon;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtPrompts::ShowMessage(const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, FromUtf8(title), FromUtf8(text), QMessageBox::Ok, m_parent);
    box.exec();
}

Answer QtPrompts::Ask(const Question& question)
{
    QMessageBox box(ToIcon(question.icon), FromUtf8(question.title), FromUtf8(question.text), QMessageBox::NoButton,
                    m_parent);
    for (const Answer a : question.buttons)
        box.addButton(ToStandard(a));
    box.setDefaultButton(ToStandard(question.defaultButton));
    const bool hasCancel =
        std::find(question.buttons.begin(), question.buttons.end(), Answer::Cancel) != question.buttons.end();
    // Escape and closing the box then count as Cancel.
    if (hasCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Answer a : question.buttons) {
        if (ToStandard(a) == clicked)
            return a;
    }
    // Reached when the clicked button matches no offered answer; callers can get Cancel even if
    // the question did not list it.
    return Answer::Cancel;
}

void QtPrompts::ReportError(const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kestrion"), FromLocal(text), QMessageBox::Ok, m_parent);
    box.exec();
}

std::optional<std::string> QtPrompts::PickFile(const FileDialogRequest& request)
{
    QFileDialog dialog(m_parent);
    if (!request.title.empty())
        dialog.setWindowTitle(FromUtf8(request.title));
    dialog.setNameFilter(FromUtf8(request.filterDescription));
    dialog.setDefaultSuffix(FromUtf8(request.defaultExtension));
    if (!request.initialFolder.empty())
        dialog.setDirectory(FromLocal(request.initialFolder));
    // Selected after the folder is set, so that a bare file name is taken relative to that folder.
    if (!request.fileName.empty())
        dialog.selectFile(FromLocal(request.fileName));
    if (request.kind == FileDialogRequest::Kind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The Qt option is the negative of the request's flag: confirmOverwrite true leaves the
        // dialog's own overwrite question on.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // AnyFile also accepts a name that does not exist yet.
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return ToLocal(dialog.selectedFiles().constFirst());
}

}  // namespace kestrion
