// The piano roll in the Qt player window: it paints the frames that roll.h
// lays out, and nothing else.
#pragma once

#include <QWidget>

#include "roll.h"

class QPainter;

namespace converter {

class RollView : public QWidget {
public:
    explicit RollView(QWidget* parent = nullptr);

    // Shows a moment; the view repaints only when it changes.
    void Show(const roll::Moment& moment);
    const roll::Moment& Shown() const { return moment_; }

    // The frame of what is shown at the view's size.
    roll::Frame CurrentFrame() const;

    QSize sizeHint() const override { return {600, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    roll::Moment moment_;
};

// Paints a frame into an area of width by height pixels.
void PaintRoll(QPainter& painter, const roll::Frame& frame, int width, int height);

}  // namespace converter
