#pragma once

#include <QWidget>

namespace kestrion {

// The Help window, created hidden at start-up.
class TForm4 : public QWidget {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};

}  // namespace kestrion
