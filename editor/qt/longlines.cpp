#include "editor/qt/longlines.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <functional>

namespace editor {

namespace {

// A blank at which Qt's line breaking may end a line.
bool IsBreakingBlank(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

// How the box lays its text out.
struct Look {
    bool wrapAnywhere = false;  // a long stretch without blanks
    bool unshaped = false;      // a long paragraph
    bool operator==(const Look&) const = default;
};

// Whether text holds a stretch of more than limit characters without a
// blank: stops at the first such stretch, so that a keystroke in a long
// blank-free line looks at its start only.
bool HasRunLongerThan(QStringView text, qsizetype limit)
{
    qsizetype run = 0;
    for (QChar c : text) {
        run = IsBreakingBlank(c) ? 0 : run + 1;
        if (run > limit) return true;
    }
    return false;
}

class TLongLineLayout : public QPlainTextDocumentLayout {
public:
    TLongLineLayout(QTextDocument* document, std::function<void(const Look&)> apply)
        : QPlainTextDocumentLayout(document), apply_(std::move(apply))
    {
    }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        // The box's new look lays the whole document out once, below.
        if (applying_) return;
        QTextDocument* doc = document();
        const QTextBlock first = doc->findBlock(from);
        const QTextBlock last = doc->findBlock(std::max(0, from + charsAdded - 1));
        const QTextBlock end = last.isValid() ? last.next() : last;

        // An edit inside one long paragraph (a keystroke, an insertion): keep
        // that paragraph's glyphs from now on, for the caret and the painting.
        if (first == last && first.isValid() && first.length() > kLongParagraph)
            first.layout()->setCacheEnabled(true);

        // Only the changed paragraphs can bring something long in; any change
        // may have taken the last of it away.
        Look look = look_;
        look.wrapAnywhere = Has(look_.wrapAnywhere ? doc->begin() : first, end, look_.wrapAnywhere, [](const QTextBlock& b) {
            return b.length() > kLongUnbrokenRun && HasRunLongerThan(b.text(), kLongUnbrokenRun);
        });
        look.unshaped = Has(look_.unshaped ? doc->begin() : first, end, look_.unshaped,
                            [](const QTextBlock& b) { return b.length() > kLongParagraph; });
        if (look != look_) {
            look_ = look;
            applying_ = true;
            apply_(look);
            applying_ = false;
            QPlainTextDocumentLayout::documentChanged(0, 0, doc->characterCount());
            return;
        }
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }

private:
    // Whether a paragraph from block on is long; to the document's end when
    // whole is set, else up to end.
    template <class IsLong>
    static bool Has(QTextBlock block, const QTextBlock& end, bool whole, IsLong isLong)
    {
        for (; block.isValid() && (whole || block != end); block = block.next())
            if (isLong(block)) return true;
        return false;
    }

    std::function<void(const Look&)> apply_;
    Look look_;
    bool applying_ = false;
};

}  // namespace

qsizetype LongestUnbrokenRun(QStringView text)
{
    qsizetype longest = 0, run = 0;
    for (QChar c : text) {
        run = IsBreakingBlank(c) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

void KeepLongLinesQuick(QPlainTextEdit* box)
{
    auto* doc = new QTextDocument(box);
    doc->setDocumentLayout(new TLongLineLayout(doc, [box](const Look& look) {
        box->setWordWrapMode(look.wrapAnywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
        QFont font = box->font();
        font.setStyleStrategy(look.unshaped ? QFont::PreferNoShaping : QFont::PreferDefault);
        box->setFont(font);
    }));
    box->setDocument(doc);
    doc->setDefaultFont(box->font());
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

}  // namespace editor
