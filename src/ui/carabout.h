#pragma once

#include <QWidget>

namespace kestrion {

// The About window, created hidden at start-up.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
};

}  // namespace kestrion
