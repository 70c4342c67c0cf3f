// The piano roll in the Qt player window: it paints the frames that roll.h
// lays out, and nothing else.
#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>

#include "converter/core/roll.h"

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

    // Told of a note the user clicks (play false) or double-clicks (play
    // true), by the byte of its letter in the text.
    std::function<void(std::size_t letter, bool play)> Chosen;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // Tells Chosen of the note under a left click, if any.
    void Choose(QMouseEvent* event, bool play);

    roll::Moment moment_;
};

// Paints a frame into an area of width by height pixels.
void PaintRoll(QPainter& painter, const roll::Frame& frame, int width, int height);

}  // namespace converter
