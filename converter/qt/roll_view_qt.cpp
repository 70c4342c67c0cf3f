/*
 * Draws a piano roll in a Qt widget and turns clicks on its notes into calls of Chosen. Show
 * stores a moment and asks for a repaint; painting and hit testing both lay out that stored moment
 * at the view's present size, so a click finds the note drawn there. PaintRoll needs no widget,
 * only a painter and a frame.
 */
#include "converter/qt/roll_view_qt.h"

#include <QMouseEvent>
#include <QPainter>

namespace converter {

namespace {

QColor Q(const roll::Colour& c)
{
    return QColor(c.r, c.g, c.b);
}

QRect Q(const roll::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace

RollView::RollView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Roll"));
    // Qt leaves the background unerased with this set, so PaintRoll has to cover the whole area,
    // as its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 96);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void RollView::Show(const roll::Moment& moment)
{
    if (moment == moment_) return;
    moment_ = moment;
    update();
}

roll::Frame RollView::CurrentFrame() const
{
    return roll::Layout(moment_, {width(), height(), fontMetrics().height()});
}

void RollView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintRoll(painter, CurrentFrame(), width(), height());
}

void RollView::mousePressEvent(QMouseEvent* event)
{
    Choose(event, false);
}

void RollView::mouseDoubleClickEvent(QMouseEvent* event)
{
    Choose(event, true);
}

void RollView::Choose(QMouseEvent* event, bool play)
{
    // QWidget ignores a press, so other buttons travel on to the parent widget.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    const auto hit = roll::NoteAt(moment_, {width(), height(), fontMetrics().height()}, at.x(), at.y());
    if (hit && Chosen) Chosen(hit->note->letter, play);
}

void PaintRoll(QPainter& p, const roll::Frame& f, int width, int height)
{
    const roll::Palette& c = roll::Colours();
    p.fillRect(0, 0, width, height, Q(c.background));
    p.fillRect(0, 0, f.notes.x, height, Q(c.labels));
    for (const roll::Rect& r : f.sharpRows) p.fillRect(Q(r), Q(c.sharpRow));
    for (int x : f.beats) p.fillRect(x, f.notes.y, 1, f.notes.height, Q(c.beat));
    for (const roll::Bar& b : f.bars) {
        const std::size_t v = b.voice == 0 ? 0 : 1;
        if (!b.lit) {
            p.fillRect(Q(b.rect), Q(c.voice[v]));
            continue;
        }
        p.fillRect(Q(b.rect), Q(c.edge));
        // The edge colour stays as a one-pixel frame: a lit bar of 10 by 6 gets an inside of 8 by
        // 4, one 2 pixels wide is all edge.
        if (b.rect.width > 2 && b.rect.height > 2) p.fillRect(Q(b.rect).adjusted(1, 1, -1, -1), Q(c.lit[v]));
    }
    if (f.line >= 0) p.fillRect(f.line, f.notes.y, 2, f.notes.height, Q(c.line));
    p.setPen(Q(c.labelText));
    for (const roll::Label& l : f.labels)
        p.drawText(Q(l.rect), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(l.text.c_str()));
}

}  // namespace converter
