// Keeps the edit box quick on very long lines.
//
// A QPlainTextEdit lays a paragraph out as a whole whenever anything in it
// changes, so on a one-line text of 200 KB (MML is often written as one
// line) every keystroke lays out the whole text.  Three things made that
// cost far more than it must:
//  - QTextLayout drops its glyphs and character analysis after each layout,
//    so placing the caret and painting it analyse the whole line again;
//  - wrapping at word boundaries looks, for every visual line, for the next
//    blank up to the end of a stretch without blanks: on MML written without
//    blanks that is quadratic in the length of the line;
//  - OpenType shaping of the whole line, which MML does not need.
// The layout installed here keeps the glyphs of long paragraphs the user
// edits; while the text holds a long stretch without blanks, where word
// wrapping has nothing to choose from, it wraps anywhere (still at the box's
// edge); and while it holds a long paragraph it takes glyphs straight from
// the font's character map, without shaping (combining marks then stand
// beside their letter).  Short texts are laid out exactly as before.
#pragma once

#include <QStringView>

class QPlainTextEdit;

namespace editor {

// Stretches longer than this make the box wrap anywhere.
inline constexpr qsizetype kLongUnbrokenRun = 256;
// Paragraphs longer than this keep their glyphs once edited, and are not shaped.
inline constexpr int kLongParagraph = 4096;

// The length of the longest stretch of text between two blanks at which a
// line may break.
qsizetype LongestUnbrokenRun(QStringView text);

// Gives box a new, empty document laid out as above.  Call it once the box
// has its font.
void KeepLongLinesQuick(QPlainTextEdit* box);

}  // namespace editor
