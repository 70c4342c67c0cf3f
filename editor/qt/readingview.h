// The Qt window's side of the text's view (textview.h): it draws the colours
// of the edit box's visible part, the tool tips of marked characters, the
// status line under the edit box and the marks on the command buttons'
// boxes.  It decides nothing itself: every look comes from editor::TextView.
#pragma once

#include <QFont>
#include <QObject>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "editor/qt/mmlfile.h"
#include "editor/core/textview.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

namespace editor {

// The edit box's font: a fixed-width face that tells O from 0 and l from 1
// for the letters and digits, the Mincho faces for Japanese.
QFont TextFont(int pixelHeight);

class ReadingView : public QObject {
    Q_OBJECT

public:
    // Builds the status line as a child of the box's parent.  form tells how
    // the text is saved; boxes are the command buttons' boxes with the
    // letters the buttons put in front of their text.
    ReadingView(QPlainTextEdit* box, std::function<TextForm()> form,
                 std::vector<std::pair<char, QComboBox*>> boxes);

    // Reads the text again now rather than once typing pauses.
    void Refresh();

    // Shows the file's name with its changed mark (editor::FileLabel).
    void ShowFile(const QString& label);

    // Lights ranges of the text (from, to in UTF-16 units: the notes a
    // player sounds) over its colours; none puts the light out.
    void Light(const std::vector<std::pair<std::size_t, std::size_t>>& ranges);

    QLabel* StatusText;   // the whole text's figures
    QLabel* StatusCaret;  // those in force at the caret
    QLabel* StatusFile;   // the file's name and the changed mark

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Read();
    void ShowCaret();
    void Colour();
    // Colours again when the characters seen are others than those coloured.
    void ColourIfMoved();
    // The first and the last character seen in the box.
    std::pair<int, int> Seen() const;
    void CheckBox(char letter, QComboBox* box, const QString& hint);
    std::size_t CharacterAt(const QPoint& point) const;

    QPlainTextEdit* box_;
    // The box's viewport, kept apart: its events still come while the box
    // itself is being destroyed, when the box may no longer be asked.
    QWidget* viewport_;
    std::function<TextForm()> form_;
    TextView view_;
    QTimer pending_;
    bool stale_ = true;
    std::pair<int, int> coloured_{-1, -1};
    // The colours of the visible part (their cursors move with the text)
    // and the lit notes drawn over them.
    QList<QTextEdit::ExtraSelection> looks_, lit_;
    void ShowLooks();
};

}  // namespace editor
