#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace kestrion {

// The plot area: it only paints, by calling the handler that the main window gives it.
class PlotArea : public QWidget {
    Q_OBJECT
public:
    using PaintHandler = std::function<void(QPainter&)>;
    explicit PlotArea(QWidget* parent = nullptr);
    void SetPaintHandler(PaintHandler handler) { m_handler = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintHandler m_handler;
};

}  // namespace kestrion
