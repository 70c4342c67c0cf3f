// The editor window shows how its text will be read: colours, the status
// line and the boxes' marks, drawn from the text's view.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "editor/qt/editor_window.h"
#include "editor/qt/readingview.h"

namespace {

using editor::Colour;

class Reading : public ::testing::Test {
protected:
    void SetUp() override { form = std::make_unique<EditorWindow>(); }
    // The colour each character of the box is drawn in, by the box's looks.
    QColor ColourAt(int position) const
    {
        for (const auto& look : form->TextBox->extraSelections())
            if (look.cursor.selectionStart() <= position && position < look.cursor.selectionEnd())
                return look.format.foreground().color();
        return form->TextBox->palette().color(QPalette::Text);
    }
    static QColor Of(Colour c)
    {
        const auto rgb = editor::ColourRgb(c);
        return QColor(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    }
    std::unique_ptr<EditorWindow> form;
};

TEST_F(Reading, StatusLineUnderTheEditBox)
{
    const QRect text = form->Reading->StatusText->geometry();
    const QRect caret = form->Reading->StatusCaret->geometry();
    EXPECT_EQ(text.top(), form->TextBox->geometry().bottom() + 5);
    EXPECT_EQ(text.left(), 8);
    EXPECT_EQ(caret.right(), 512);
    EXPECT_LE(text.bottom(), form->centralWidget()->height());
    EXPECT_EQ(form->Reading->StatusText->text(), QStringLiteral("1声 音符0 0:00.0 速さ50(既定)"));
}

TEST_F(Reading, NotesIgnoredBytesAndCommandsInTheirColours)
{
    form->TextBox->setPlainText(QStringLiteral("cdeアMabc"));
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
    QTRY_COMPARE(form->Reading->StatusText->text(), QStringLiteral("1声 音符4 0:00.8 速さ80(1行目のm080)"));
    EXPECT_EQ(form->Reading->StatusCaret->text(), QStringLiteral("O3 T024 V100"));
    QTextCursor c = form->TextBox->textCursor();
    c.setPosition(5);
    form->TextBox->setTextCursor(c);
    EXPECT_EQ(form->Reading->StatusCaret->text(), QStringLiteral("O3 T050 V100"));
}

TEST_F(Reading, BoxesShowWhatTheirValueIsReadAs)
{
    form->NumberBox(editor::Control::TempoBox)->setEditText(QStringLiteral("120"));
    EXPECT_TRUE(form->NumberBox(editor::Control::TempoBox)->property("readMark").toBool());
    EXPECT_TRUE(form->NumberBox(editor::Control::TempoBox)->toolTip().startsWith(QStringLiteral("曲の速さ\n")));
    EXPECT_TRUE(form->NumberBox(editor::Control::TempoBox)->toolTip().contains(QStringLiteral("100 として読まれます")));
    // The button still inserts the box's text unchanged.
    form->Button(editor::Control::TempoButton)->click();
    EXPECT_EQ(form->TextBox->toPlainText(), QStringLiteral("M120"));
    form->NumberBox(editor::Control::TempoBox)->setEditText(QStringLiteral("050"));
    EXPECT_FALSE(form->NumberBox(editor::Control::TempoBox)->property("readMark").toBool());
    EXPECT_EQ(form->NumberBox(editor::Control::TempoBox)->toolTip(), QStringLiteral("曲の速さ"));
    form->NumberBox(editor::Control::OctaveBox)->setEditText(QStringLiteral("x"));
    EXPECT_TRUE(form->NumberBox(editor::Control::OctaveBox)->property("readMark").toBool());
}

TEST_F(Reading, TheTextFontTellsLettersFromDigits)
{
    // A fixed-width face for letters and digits; the buttons keep theirs.
    EXPECT_EQ(QFontInfo(form->TextBox->font()).family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_TRUE(QFontInfo(form->TextBox->font()).fixedPitch());
    EXPECT_NE(form->Button(editor::Control::NoteC)->font().family(), form->TextBox->font().family());
}

}  // namespace
