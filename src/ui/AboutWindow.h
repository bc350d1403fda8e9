#pragma once

#include <QWidget>

namespace kestrion {

// The About window: the program's name and version. Created hidden at start-up.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

private:
    void AboutCloseButtonClick() { hide(); }
};

// Shows a window that is not modal, or brings it to the front when it is already shown.
void ShowAndRaise(QWidget* window);

}  // namespace kestrion
