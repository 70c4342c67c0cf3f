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

TEST_F(Reading, StatusLineIsShownWholeUnderTheTextBox)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QWidget* client = form->centralWidget();
    const QRect box(form->TextBox->mapTo(client, QPoint(0, 0)), form->TextBox->size());
    for (QLabel* part : {form->Reading->StatusText, form->Reading->StatusCaret}) {
        EXPECT_TRUE(part->isVisible());
        const QRect at(part->mapTo(client, QPoint(0, 0)), part->size());
        EXPECT_TRUE(client->rect().contains(at));
        EXPECT_GT(at.top(), box.bottom());
        // Its words fit: none is cut off.
        EXPECT_LE(part->fontMetrics().horizontalAdvance(part->text()), at.width()) << part->text().toStdString();
    }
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

// How a character of font looks.
QImage Glyph(const QFont& font, QChar c)
{
    const QFontMetrics metrics(font);
    QImage image(metrics.maxWidth() + 4, metrics.height() + 4, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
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

}  // namespace
