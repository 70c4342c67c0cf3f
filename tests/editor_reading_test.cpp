// The editor window shows how its text will be read: colours, the status
// line and the boxes' marks, drawn from the text's view.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QElapsedTimer>
#include <functional>

#include "editor/qt/editor_window.h"
#include "editor/qt/readingview.h"
#include "tests/test_util.h"

namespace {

using editor::Colour;

// Each test gets its own window, so looks or text left by one test cannot reach the next. Colours
// are read back from the text box's extra selections, which lets a test compare what is drawn with
// the editor's own colour table.
class Reading : public ::testing::Test {
protected:
    void SetUp() override { form = std::make_unique<EditorWindow>(); }
    // The colour each character of the box is drawn in, by the box's looks.
    QColor ColourAt(int position) const
    {
        // The first look that covers the position decides, even if it sets no foreground. Ranges
        // are half open: a look from 3 to 4 colours character 3 and not 4.
        for (const auto& look : form->TextBox->extraSelections())
            if (look.cursor.selectionStart() <= position && position < look.cursor.selectionEnd())
                return look.format.foreground().color();
        // A character under no look is drawn in the box's ordinary text colour.
        return form->TextBox->palette().color(QPalette::Text);
    }
    static QColor Of(Colour c)
    {
        // The colour is packed as 0xRRGGBB, and the shifts bind tighter than the masks: 0x123456
        // gives 0x12, 0x34 and 0x56.
        const auto rgb = editor::ColourRgb(c);
        return QColor(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }
    std::unique_ptr<EditorWindow> form;
};

TEST_F(Reading, StatusLineIsShownWholeUnderTheTextBox)
{
    // Visibility and final geometry exist only once the window is shown, so this comes before any
    // measuring.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* client = form->centralWidget();
    // The box and the labels may have different parents; mapping both to the central widget makes
    // their rectangles comparable.
    const QRect box(form->TextBox->mapTo(client, QPoint(0, 0)), form->TextBox->size());
    for (QLabel* part : {form->Reading->StatusText, form->Reading->StatusCaret}) {
        EXPECT_TRUE(part->isVisible());
        const QRect at(part->mapTo(client, QPoint(0, 0)), part->size());
        EXPECT_TRUE(client->rect().contains(at));
        EXPECT_GT(at.top(), box.bottom());
        // Its words fit: none is cut off.
        EXPECT_LE(part->fontMetrics().horizontalAdvance(part->text()), at.width()) << part->text().toStdString();
    }
    // An empty text still counts as one voice, and its tempo is 50, labelled as the default.
    EXPECT_EQ(form->Reading->StatusText->text(), QStringLiteral("1声 音符0 0:00.0 速さ50(既定)"));
}

TEST_F(Reading, NotesIgnoredBytesAndCommandsInTheirColours)
{
    form->TextBox->setPlainText(QStringLiteral("cdeアMabc"));
    // Refreshing by hand brings the looks up to date at once, so the colours can be compared
    // without waiting for events.
    form->Reading->Refresh();
    EXPECT_EQ(ColourAt(0), Of(Colour::Note));
    EXPECT_EQ(ColourAt(3), Of(Colour::Ignored));
    EXPECT_EQ(ColourAt(4), Of(Colour::Tempo));
    EXPECT_EQ(ColourAt(5), Of(Colour::Note));
}

TEST_F(Reading, StatusFollowsTypingAndTheCaret)
{
    form->TextBox->setFocus();
    QTest::keyClicks(form->TextBox, QStringLiteral("m080 t024 cdef"));
    // The status may lag behind the typing, so this polls. At 62.5 s for length 100 at tempo 1, a
    // note of length 24 at tempo 80 lasts 0.625 * 24 / 80 = 0.1875 s; four make 0.75 s, shown as
    // 0.8.
    QTRY_COMPARE(form->Reading->StatusText->text(), QStringLiteral("1声 音符4 0:00.8 速さ80(1行目のm080)"));
    EXPECT_EQ(form->Reading->StatusCaret->text(), QStringLiteral("O3 T024 V100"));
    QTextCursor c = form->TextBox->textCursor();
    // Position 5 lies behind "m080 " and before "t024", so the length there is still the default
    // 050. The caret label is compared without polling: it has to follow the cursor move at once.
    c.setPosition(5);
    form->TextBox->setTextCursor(c);
    EXPECT_EQ(form->Reading->StatusCaret->text(), QStringLiteral("O3 T050 V100"));
}

TEST_F(Reading, BoxesShowWhatTheirValueIsReadAs)
{
    form->NumberBox(editor::Control::TempoBox)->setEditText(QStringLiteral("120"));
    EXPECT_TRUE(form->NumberBox(editor::Control::TempoBox)->property("readMark").toBool());
    EXPECT_TRUE(form->NumberBox(editor::Control::TempoBox)->toolTip().startsWith(QStringLiteral("曲の速さ\n")));
    // A tempo of 120 is read as 100. The explanation goes on a new line below the box's usual
    // hint, which stays first.
    EXPECT_TRUE(form->NumberBox(editor::Control::TempoBox)->toolTip().contains(QStringLiteral("100 として読まれます")));
    // The button still inserts the box's text unchanged.
    form->Button(editor::Control::TempoButton)->click();
    EXPECT_EQ(form->TextBox->toPlainText(), QStringLiteral("M120"));
    // A value read as it stands clears both the mark and the added line, leaving just the usual
    // hint.
    form->NumberBox(editor::Control::TempoBox)->setEditText(QStringLiteral("050"));
    EXPECT_FALSE(form->NumberBox(editor::Control::TempoBox)->property("readMark").toBool());
    EXPECT_EQ(form->NumberBox(editor::Control::TempoBox)->toolTip(), QStringLiteral("曲の速さ"));
    form->NumberBox(editor::Control::OctaveBox)->setEditText(QStringLiteral("x"));
    EXPECT_TRUE(form->NumberBox(editor::Control::OctaveBox)->property("readMark").toBool());
}

// How a character of font looks.
QImage Glyph(const QFont& font, QChar c)
{
    // The image is sized from the font, not from the character, so two characters of one font give
    // images of equal size and differ by their pixels alone.
    const QFontMetrics metrics(font);
    QImage image(metrics.maxWidth() + 4, metrics.height() + 4, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised memory; without the fill, two pictures of the same
    // character could differ.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The y given to drawText is the baseline, so the ascent is added to keep the top inside the
    // 2-pixel margin.
    painter.drawText(2, 2 + metrics.ascent(), QString(c));
    return image;
}

TEST_F(Reading, TheTextFontTellsLettersFromDigits)
{
    const QFont font = form->TextBox->font();
    // Letters and digits that look alike in many faces look different here.
    for (const auto& [a, b] : {std::pair{'0', 'O'}, {'1', 'l'}, {'l', 'I'}, {'1', 'I'}, {'5', 'S'}, {'8', 'B'}})
        EXPECT_NE(Glyph(font, QChar(a)), Glyph(font, QChar(b))) << a << " and " << b;
    // Every character as wide as the next: the columns of a text line up.
    const QFontMetrics metrics(font);
    for (const char* c : {"i", "W", "0", "m", "."})
        EXPECT_EQ(metrics.horizontalAdvance(QString::fromLatin1(c)), metrics.horizontalAdvance(QStringLiteral("c")))
            << c;
}

// A long text of lines that each begin with a full-width "ｃ" (marked) and
// hold 40 notes; line 90 begins with "v090" for finding it.
QString LongText()
{
    QString text;
    // Lines count from 0, as block numbers do. The last line break leaves an empty paragraph,
    // number 125, where Ctrl+End puts the caret.
    for (int line = 0; line < 125; ++line) {
        text += line == 90 ? QStringLiteral("v090ｃ") : QStringLiteral("ｃ");
        for (int note = 0; note < 40; ++note) text += QStringLiteral(" c16");
        text += QLatin1Char('\n');
    }
    return text;
}

// A MIDI file of n quarter notes, one after the other.
std::string MidiOfNotes(int n)
{
    std::string track;
    // The length is given because the bytes contain zeros, at which a plain literal would end. The
    // delta time 0x83 0x60 is 3 * 128 + 96 = 480 ticks, the header's 0x01E0 ticks per quarter
    // note.
    for (int i = 0; i < n; ++i) track += std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x00", 9);
    track += std::string("\x00\xFF\x2F\x00", 4);
    // Taken after the end-of-track event is appended, since the chunk length covers it. It is
    // written high byte first: 2000 notes make 2000 * 9 + 4 = 18004 bytes, or 00 00 46 54.
    const auto size = static_cast<std::uint32_t>(track.size());
    return std::string("MThd\0\0\0\6\0\0\0\1\1\xE0", 14) + "MTrk" +
           std::string{char(size >> 24), char(size >> 16 & 0xFF), char(size >> 8 & 0xFF), char(size & 0xFF)} + track;
}

class ReadingAfterMoves : public Reading {
protected:
    // What is wrong with the looks of the characters seen at the top, the
    // middle and the bottom of the box; empty when they are right.
    std::string WhatIsWrong() const
    {
        QPlainTextEdit* box = form->TextBox;
        const QRect area = box->viewport()->rect();
        std::string wrong;
        // These bounds limit the checks to characters in view; looks missing elsewhere are not
        // reported.
        const int firstSeen = box->cursorForPosition(area.topLeft()).position();
        const int lastSeen = box->cursorForPosition(area.bottomRight()).position();
        // The small offsets move the probes off the viewport's edge and onto a line.
        for (const QPoint& seen : {area.topLeft() + QPoint(2, 2), area.center(), area.bottomLeft() + QPoint(2, -4)}) {
            // The paragraph seen there: the first note seen on it, and its
            // mark and its unread tail where they are seen.
            const int at = box->cursorForPosition(seen).position();
            const QTextBlock line = box->document()->findBlock(at);
            const QString text = line.text();
            const std::string where = "line " + std::to_string(line.blockNumber() + 1) + ": ";
            // indexOf gives -1 for a character that is absent, which is rejected here before it
            // could be taken for a position.
            auto seenAt = [&](qsizetype i) { return i >= 0 && line.position() + i >= firstSeen && line.position() + i <= lastSeen; };
            // The search starts at the probed character, not at the paragraph's start, which may
            // be scrolled out of view when the line wraps. The full-width letter does not match
            // this ASCII one.
            const qsizetype note = text.indexOf(QLatin1Char('c'), at - line.position());
            const qsizetype mark = text.indexOf(QChar(0xFF43));
            const qsizetype end = text.indexOf(QChar(0x1A));
            if (seenAt(note) && ColourAt(line.position() + static_cast<int>(note)) != Of(editor::Colour::Note))
                wrong += where + "the note is not coloured; ";
            if (seenAt(mark) && BackgroundAt(line.position() + static_cast<int>(mark)) != editor::MarkRgb(editor::Mark::FullWidth))
                wrong += where + "the full-width mark is missing; ";
            // The test of end itself is needed: with -1, end + 1 would be 0, a valid position, and
            // ordinary text would be expected to be dimmed.
            if (end >= 0 && seenAt(end + 1) && end + 1 < text.size() && ColourAt(line.position() + static_cast<int>(end) + 1) != Of(editor::Colour::Unread))
                wrong += where + "the unread tail is not dimmed; ";
        }
        return wrong;
    }
    std::uint32_t BackgroundAt(int position) const
    {
        // Unlike ColourAt, this passes over looks without a background, so a look that sets just
        // the text colour cannot hide a mark.
        for (const auto& look : form->TextBox->extraSelections())
            if (look.cursor.selectionStart() <= position && position < look.cursor.selectionEnd() &&
                look.format.background().style() != Qt::NoBrush)
                return look.format.background().color().rgb() & 0xFFFFFF;
        // No colour masked to 24 bits can equal this value, so a missing mark never compares as
        // right.
        return 0xFFFFFFFF;
    }
    // Waits, as a user looks, until the looks are right; what is still wrong
    // after a while.
    std::string WhatStaysWrong() const
    {
        QElapsedTimer waited;
        waited.start();
        std::string wrong;
        // The looks are checked at least once, then about every 20 ms for 2 seconds. The first
        // right state ends the wait; otherwise the last description is returned for the failure
        // message.
        do {
            QApplication::processEvents();
            wrong = WhatIsWrong();
            if (wrong.empty()) return wrong;
            QTest::qWait(20);
        } while (waited.elapsed() < 2000);
        return wrong;
    }
    void Key(int key, Qt::KeyboardModifiers held = Qt::NoModifier) { QTest::keyClick(form->TextBox, Qt::Key(key), held); }
    int OffsetOfLine(int line) const { return form->TextBox->document()->findBlockByNumber(line).position(); }
    testutil::TempDir dir;
};

TEST_F(ReadingAfterMoves, TheVisibleLinesKeepTheirLooksAfterEveryMove)
{
    testutil::WriteFile(dir / "long.txt", LongText().toStdString());
    testutil::WriteFile(dir / "long.mid", MidiOfNotes(2000));
    form->TextDialog.Answer = [&](const FileDialog&) { return std::optional<QString>(QString::fromStdString(dir / "long.txt")); };
    form->MidiDialog.Answer = [&](const FileDialog&) { return std::optional<QString>(QString::fromStdString(dir / "long.mid")); };
    form->AskSave = [](const QString&) { return editor::Answer::DontSave; };
    form->ShowError = [](const QString&, const QString& message) { ADD_FAILURE() << message.toStdString(); };
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Every text byte here is one unit: offsets and positions agree.
    const struct {
        const char* move;
        std::function<void()> make;
    } moves[] = {
        {"Ctrl+Home, Page Down three times", [&] { Key(Qt::Key_Home, Qt::ControlModifier); for (int i = 0; i < 3; ++i) Key(Qt::Key_PageDown); }},
        {"Ctrl+End, Page Up twice", [&] { Key(Qt::Key_End, Qt::ControlModifier); Key(Qt::Key_PageUp); Key(Qt::Key_PageUp); }},
        {"Ctrl+End", [&] { Key(Qt::Key_End, Qt::ControlModifier); }},
        {"arrow keys down a page", [&] { Key(Qt::Key_Home, Qt::ControlModifier); for (int i = 0; i < 30; ++i) Key(Qt::Key_Down); }},
        {"find", [&] { form->TextBox->moveCursor(QTextCursor::Start); form->TextBox->find(QStringLiteral("v090")); }},
        {"a roll click", [&] { form->Core.GoTo(static_cast<std::size_t>(OffsetOfLine(60))); }},
        {"the lit note kept in view", [&] {
             const auto at = static_cast<std::size_t>(OffsetOfLine(110) + 2);
             form->Core.Light({{at, at + 1}});
         }},
        {"a resize", [&] {
             // From the top of the text, a taller box brings further lines into view without
             // scrolling.
             Key(Qt::Key_Home, Qt::ControlModifier);
             form->TextBox->resize(form->TextBox->width(), form->TextBox->height() + 200);
         }},
        {"a file opened", [&] { form->Run(editor::Command::Open); }},
        {"a file opened, then Ctrl+End", [&] { form->Run(editor::Command::Open); Key(Qt::Key_End, Qt::ControlModifier); }},
        {"a MIDI file imported, then Ctrl+End", [&] { form->Run(editor::Command::ReadMidi); Key(Qt::Key_End, Qt::ControlModifier); }},
    };
    // Kept before the loop because one of the moves makes the box taller; each round starts again
    // from this size.
    const QSize size = form->TextBox->size();
    for (const auto& move : moves) {
        SCOPED_TRACE(move.move);
        form->TextBox->resize(size);
        form->TextBox->setPlainText(LongText());
        form->TextBox->document()->setModified(false);
        // The looks are right before the move starts, so what is wrong afterwards comes from the
        // move. No refresh follows it: the editor has to update them by itself.
        form->Reading->Refresh();
        form->TextBox->setFocus();
        move.make();
        EXPECT_EQ(WhatStaysWrong(), "");
    }
}

}  // namespace
