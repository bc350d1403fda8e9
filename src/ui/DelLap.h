#pragma once

#include <QWidget>

namespace kestrion {

// The run-deletion dialog, created hidden at start-up.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};

}  // namespace kestrion
