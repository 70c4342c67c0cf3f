#include "editor/qt/readingview.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolTip>

namespace editor {

namespace {

QColor Rgb(std::uint32_t rgb)
{
    return QColor(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
}

QString Utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}


}  // namespace

QFont TextFont(int pixelHeight)
{
    QFont font;
    // Letters and digits from a fixed-width face whose zero has a mark in it
    // and whose l and 1 differ; Japanese from the Mincho faces, as before.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho"),
                      QStringLiteral("IPAMincho"), QStringLiteral("IPA明朝"), QStringLiteral("Noto Serif CJK JP")});
    font.setPixelSize(pixelHeight);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

ReadingView::ReadingView(QPlainTextEdit* box, std::function<TextForm()> form,
                           std::vector<std::pair<char, QComboBox*>> boxes)
    : QObject(box), box_(box), viewport_(box->viewport()), form_(std::move(form))
{
    QWidget* client = box->parentWidget();
    StatusText = new QLabel(client);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusCaret = new QLabel(client);
    StatusCaret->setObjectName(QStringLiteral("StatusCaret"));
    StatusFile = new QLabel(client);
    StatusFile->setObjectName(QStringLiteral("StatusFile"));
    StatusText->setGeometry(kStatusLeft, kStatusTop, kStatusWidth, kStatusRow);
    const int below = kStatusTop + kStatusRow;
    StatusFile->setGeometry(kStatusLeft, below, kStatusWidth - kStatusCaretWidth, kStatusRow);
    StatusCaret->setGeometry(kStatusLeft + kStatusWidth - kStatusCaretWidth, below, kStatusCaretWidth, kStatusRow);
    StatusCaret->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The letters and digits of the figures in the text's font: "O3" must
    // not read as "03".
    for (QLabel* label : {StatusText, StatusCaret, StatusFile}) label->setFont(TextFont(13));
    StatusText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Reading waits until the event loop is free, so that a burst of
    // keystrokes (or a paste) is read once; in a long text, until typing
    // pauses, so that it never holds a keystroke up.
    pending_.setSingleShot(true);
    connect(&pending_, &QTimer::timeout, this, &ReadingView::Read);
    auto later = [this] {
        stale_ = true;
        pending_.start(box_->document()->characterCount() > kLongText ? kReadingPause : 0);
    };
    connect(box->document(), &QTextDocument::contentsChanged, this, later);
    connect(box, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!stale_) ShowCaret();
    });
    // The box scrolls without a word from its scroll bar when the caret
    // takes it along (keys, a find, a caret placed from a roll), and lays
    // its text out anew after a resize: every repaint of the whole box or
    // scroll tells, and the colours follow when what is seen has changed.
    connect(box->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { ColourIfMoved(); });
    connect(box, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0 || rect.contains(viewport_->rect())) ColourIfMoved();
    });
    viewport_->installEventFilter(this);

    for (const auto& [letter, combo] : boxes) {
        const QString hint = combo->toolTip();
        const char l = letter;
        QComboBox* c = combo;
        connect(combo, &QComboBox::editTextChanged, this, [this, l, c, hint] { CheckBox(l, c, hint); });
        CheckBox(letter, combo, hint);
    }
    Read();
}

void ReadingView::ShowFile(const QString& label)
{
    // A long name is cut short in its middle; the full name is the tool tip.
    const int room = StatusFile->width() - 4;
    StatusFile->setText(StatusFile->fontMetrics().elidedText(label, Qt::ElideMiddle, room));
    StatusFile->setToolTip(label);
}

void ReadingView::Refresh()
{
    if (stale_) Read();
}

void ReadingView::Read()
{
    pending_.stop();
    std::vector<std::uint32_t> starts;
    std::string bytes = EncodeMmlText(box_->document()->toRawText(), form_(), starts);
    view_.Read(std::move(bytes), std::move(starts));
    stale_ = false;
    Colour();
    const Status status = view_.StatusAt(static_cast<std::size_t>(box_->textCursor().position()));
    StatusText->setText(Utf8(status.text));
    StatusText->setToolTip(Utf8(status.details));
    StatusCaret->setText(Utf8(status.caret));
}

void ReadingView::ShowCaret()
{
    StatusCaret->setText(Utf8(view_.CaretAt(static_cast<std::size_t>(box_->textCursor().position()))));
}

std::pair<int, int> ReadingView::Seen() const
{
    const QRect area = box_->viewport()->rect();
    return {box_->cursorForPosition(area.topLeft()).position(), box_->cursorForPosition(area.bottomRight()).position()};
}

void ReadingView::ColourIfMoved()
{
    if (!stale_ && Seen() != coloured_) Colour();
}

void ReadingView::Colour()
{
    // Only what can be seen is coloured: the characters from the top left
    // corner of the box to its bottom right one.
    coloured_ = Seen();
    constexpr int margin = static_cast<int>(kColouredMargin);
    const int first = std::max(coloured_.first - margin, 0);
    const int last = coloured_.second + margin;
    QList<QTextEdit::ExtraSelection> looks;
    for (const Look& drawn : view_.Looks(static_cast<std::size_t>(first), static_cast<std::size_t>(last), {})) {
        if (!drawn.text && !drawn.background) continue;
        QTextEdit::ExtraSelection look;
        look.cursor = QTextCursor(box_->document());
        look.cursor.setPosition(static_cast<int>(drawn.from));
        look.cursor.setPosition(static_cast<int>(drawn.to), QTextCursor::KeepAnchor);
        if (drawn.text) look.format.setForeground(Rgb(*drawn.text));
        // Every look has a background, if only a clear one: Qt skips a
        // coloured range without one that touches a range drawn before it.
        look.format.setBackground(drawn.background ? QBrush(Rgb(*drawn.background)) : QBrush(Qt::transparent));
        looks.push_back(look);
    }
    looks_ = looks;
    ShowLooks();
}

void ReadingView::ShowLooks()
{
    box_->setExtraSelections(looks_ + lit_);
}

void ReadingView::Light(const std::vector<std::pair<std::size_t, std::size_t>>& ranges)
{
    lit_.clear();
    const int size = box_->document()->characterCount() - 1;
    for (const auto& [from, to] : ranges) {
        QTextEdit::ExtraSelection look;
        look.cursor = QTextCursor(box_->document());
        look.cursor.setPosition(std::min(static_cast<int>(from), size));
        look.cursor.setPosition(std::min(static_cast<int>(to), size), QTextCursor::KeepAnchor);
        look.format.setBackground(Rgb(kLitRgb));
        lit_.push_back(look);
    }
    ShowLooks();
}

std::size_t ReadingView::CharacterAt(const QPoint& point) const
{
    const QTextCursor at = box_->cursorForPosition(point);
    // The cursor stands between two characters: the one under the point is
    // the one after it, or the one before when the point lies left of it.
    const int position = at.position();
    return static_cast<std::size_t>(box_->cursorRect(at).center().x() > point.x() && position > 0 ? position - 1
                                                                                                 : position);
}

bool ReadingView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != viewport_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        Refresh();
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = Utf8(view_.ToolTip(CharacterAt(help->pos())));
        if (tip.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), tip, box_->viewport());
        }
        return true;
    }
    if (event->type() == QEvent::Resize) ColourIfMoved();
    return QObject::eventFilter(watched, event);
}

void ReadingView::CheckBox(char letter, QComboBox* box, const QString& hint)
{
    const QByteArray text = box->currentText().toUtf8();
    const BoxMark mark = editor::CheckBox(letter, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (QLineEdit* field = box->lineEdit()) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, mark.marked ? Rgb(MarkRgb(Mark::Adjusted))
                                                     : QApplication::palette(field).color(QPalette::Base));
        field->setPalette(palette);
    }
    box->setProperty("readMark", mark.marked);
    box->setToolTip(mark.marked ? hint + QStringLiteral("\n") + Utf8(mark.why) : hint);
}

}  // namespace editor
