// The Windows window's side of the text's view (textview.h), drawn in the
// system's rich edit box: the colours and marks of the box's visible part,
// the tool tips of marked characters, the status line, and the notes a
// player sounds lit over the colours.  It decides nothing itself: every look
// comes from editor::TextView.
//
// The box holds UTF-16 text whose line break is one CR; the text's bytes are
// those the file holds, in the text's form (editor::EncodeText).  Colours are set
// through the box's text object model, which leaves the selection and the
// undo record alone, with the box's redrawing and notices held meanwhile.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/core/playerfollower.h"
#include "editor/core/textbytes.h"
#include "editor/core/textview.h"
#include "editor/win32/status_line_win32.h"

struct ITextDocument;

// Makes the rich edit box (Rich Edit 4.1 or later, of msftedit.dll) as a
// child of window; null when the system has none.
HWND CreateRichTextBox(HWND window, int id, const RECT& place, HFONT font);
// The box's text as it holds it.
std::u16string BoxUnits(HWND box);

class ReadingView {
public:
    ReadingView(HWND window, HWND box, HWND hints, StatusLineView& status);
    ~ReadingView();
    ReadingView(const ReadingView&) = delete;
    ReadingView& operator=(const ReadingView&) = delete;

    // The box's text changed, or may have: whoever follows the text is told
    // what changed, and the text is read again once the window's messages
    // are handled (a long text once typing pauses).
    void TextChanged();
    // The window's timer messages; true for those of the reading view.
    bool Timer(UINT_PTR id);
    // Reads the text again now if it changed since it was last read.
    void Refresh();
    // The text's bytes and where each unit's character begins among them,
    // as last read (Refresh first for the text as it is now).
    const std::string& Bytes() const { return view_.Bytes(); }
    const std::vector<std::uint32_t>& Starts() const { return starts_; }

    // Lights ranges of the box's units over the colours, the ones lit before
    // put out; the first is brought into view if it is out of it, the caret
    // and the selection left alone.  None puts the light out.
    void Light(const std::vector<editor::UnitRange>& ranges);
    const std::vector<editor::UnitRange>& Lit() const { return lit_; }

    // How the text's bytes are written: the form of the file it was read
    // from, Shift-JIS (the system's texts) for a new one.  Refresh after a
    // change.
    editor::TextForm Form{editor::TextEncoding::ShiftJis, false};

    // Told of each change of the box's text: at position (of the text
    // before) removed units were taken away and added ones put in.
    std::function<void(std::size_t position, std::size_t removed, std::size_t added)> OnEdited;

private:
    static LRESULT CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT BoxMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Read();
    void ShowCaret();
    // Colours the visible part and a margin around it.
    void Colour();
    // Whether a message to the box may scroll it without a scroll message.
    static bool MayScroll(UINT message);
    // Draws the looks of units [from, to) into the box, those it does not
    // show already.
    void Draw(std::size_t from, std::size_t to);
    void Apply(const editor::Look& look);
    void ScrollIntoView(std::size_t unit);
    void PointerAt(POINT point);
    std::size_t CharacterAt(POINT point) const;

    HWND window_, box_, hints_;
    StatusLineView& status_;
    WNDPROC boxProc_ = nullptr;
    ITextDocument* document_ = nullptr;
    editor::TextView view_;
    std::vector<std::uint32_t> starts_;
    std::u16string units_;  // the box's text when last told of a change
    bool stale_ = true;
    bool colouring_ = false;  // while Colour runs
    std::vector<editor::UnitRange> lit_;
    // The look each unit of the box shows (kUnknown where it may be any):
    // setting a look costs the box a layout of its paragraph, so a look is
    // set only where it changes.
    std::vector<std::uint64_t> drawn_;
    DWORD caret_ = 0xFFFFFFFF;   // where the caret was last shown
    LRESULT topLine_ = -1;       // the first visible line when last coloured
    std::wstring tip_;           // the text box's tool tip now
};
