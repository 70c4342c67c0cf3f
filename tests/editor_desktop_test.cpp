// The editor as a desktop program: very long lines.  Qt offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "longlines.h"
#include "pelmo_gui0.h"
#include "test_util.h"

namespace {

using namespace testutil;

TEST(LongLines, LongestStretchBetweenBlanks)
{
    struct Case {
        QString text;
        qsizetype longest;
    } cases[] = {
        {"", 0},
        {"cdefgab", 7},
        {"t048 cde  fgab ", 4},
        {"ab\tcdef\n", 4},
        {"ドレミ\u3000ファ", 3},           // an ideographic space breaks
        {"ab\u00A0cd ef", 5},             // a no-break space does not
        {QString(300, 'c') + " cd", 300},
    };
    for (const auto& c : cases) EXPECT_EQ(editor::LongestUnbrokenRun(c.text), c.longest) << c.text.toStdString();
}

// A window with a long one-line text, shown so that the box has its width.
class LongLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The box's own font (set before the long-line layout came) lays the text out.
        EXPECT_EQ(form.Memo1->document()->defaultFont(), form.Memo1->font());
        EXPECT_EQ(form.Memo1->font().pixelSize(), 19);
    }
    // Every visual line of the first paragraph fits the box, and all but the
    // last are full enough that the next character would not have fitted.
    void ExpectWrappedAtTheEdge()
    {
        QTextLayout* layout = form.Memo1->document()->firstBlock().layout();
        const qreal width = form.Memo1->viewport()->width();
        ASSERT_GT(layout->lineCount(), 10);
        const qreal glyph = QFontMetricsF(form.Memo1->font()).horizontalAdvance('c');
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            EXPECT_LE(line.naturalTextWidth(), width) << i;
            if (i + 1 < layout->lineCount() && form.Memo1->wordWrapMode() == QTextOption::WrapAnywhere) {
                EXPECT_GT(line.naturalTextWidth() + glyph, width - 2 * form.Memo1->document()->documentMargin()) << i;
            }
        }
    }
    TForm1 form;
};

TEST_F(LongLine, WithoutBlanksWrapsAnywhereAtTheEdge)
{
    QString text = "m100t024";
    while (text.size() < 20000) text += "cdefgab+c-d";
    form.Memo1->setPlainText(text);
    EXPECT_EQ(form.Memo1->wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(form.Memo1->font().styleStrategy(), QFont::PreferNoShaping);
    ExpectWrappedAtTheEdge();
    EXPECT_EQ(form.Memo1->document()->blockCount(), 1);
    EXPECT_EQ(form.Memo1->toPlainText(), text);

    // A button replaces a selection in the middle of the line.
    QTextCursor cursor = form.Memo1->textCursor();
    cursor.setPosition(10000);
    cursor.setPosition(10004, QTextCursor::KeepAnchor);
    form.Memo1->setTextCursor(cursor);
    form.Button9->click();
    EXPECT_EQ(form.Memo1->toPlainText(), text.left(10000) + "M050" + text.mid(10004));
    EXPECT_EQ(form.Memo1->textCursor().position(), 10004);
    ExpectWrappedAtTheEdge();

    // Once the long stretch is gone, words wrap at blanks again, shaped.
    form.Memo1->setPlainText("t048 cde fga");
    EXPECT_EQ(form.Memo1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(form.Memo1->font().styleStrategy(), QFont::PreferDefault);
    EXPECT_EQ(form.Memo1->document()->defaultFont(), form.Memo1->font());
    // A long stretch typed into a short line switches as well.
    form.Memo1->moveCursor(QTextCursor::End);
    form.Memo1->insertPlainText(QString(editor::kLongUnbrokenRun, 'c'));
    EXPECT_EQ(form.Memo1->wordWrapMode(), QTextOption::WrapAnywhere);
}

TEST_F(LongLine, WithBlanksWrapsAtBlanks)
{
    QString text;
    while (text.size() < 20000) text += "t048 cdefgab o5 cde r ";
    form.Memo1->setPlainText(text);
    EXPECT_EQ(form.Memo1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    ExpectWrappedAtTheEdge();
    // Every visual line but the last ends at a blank.
    QTextLayout* layout = form.Memo1->document()->firstBlock().layout();
    for (int i = 0; i + 1 < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        EXPECT_EQ(text.at(line.textStart() + line.textLength() - 1), ' ') << i;
    }
    QTest::keyClick(form.Memo1, Qt::Key_C);
    EXPECT_EQ(form.Memo1->toPlainText(), "c" + text);
}

}  // namespace
