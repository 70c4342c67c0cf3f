// The Win32 player window's piano roll under Wine: a roll view of a
// two-voice melody, painted as the window paints it, holds each voice's
// colour where its notes are, nothing of either where the rests are, and
// while playing the line and the sounding notes lit.  A click on a note tells
// the editor's channel to put the caret on its letter, a double click to play
// from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "converter/core/editor_link.h"
#include "converter/core/roll.h"
#include "converter/core/status.h"
#include "converter/win32/roll_view_win32.h"
#include "platform/channel.h"

namespace {

namespace roll = converter::roll;

std::shared_ptr<const roll::Score> ScoreOf(const std::string& text)
{
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return std::make_shared<const roll::Score>(roll::ReadScore(source));
}

COLORREF Ref(const roll::Colour& c)
{
    return RGB(c.r, c.g, c.b);
}

// Paints what the view shows into a bitmap of its size and hands over the
// device context to look at.
template <typename Look>
void Painted(HWND view, Look look)
{
    RECT client;
    GetClientRect(view, &client);
    HDC screen = GetDC(view);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const roll::Frame f = converter::win32::RollFrame(view);
    converter::win32::PaintRoll(dc, f, client.right, client.bottom);
    look(dc, f);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(view, screen);
}

// A top window holding a roll view (the view's own class will do for both)
// of a two-voice melody.  First voice: c, a rest, e; second voice: g an
// octave up, a rest, g.
class RollView : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = converter::win32::CreateRollView(nullptr, 0, 0, 0, 0);
        ASSERT_NE(top, nullptr) << "a window to hold the view: error " << GetLastError();
        view = converter::win32::CreateRollView(top, 0, 0, 640, 240);
        ASSERT_NE(view, nullptr) << "the roll view: error " << GetLastError();
    }

    void TearDown() override
    {
        if (top) DestroyWindow(top);
    }

    HWND top = nullptr;
    HWND view = nullptr;
    const roll::Palette& c = roll::Colours();
    const std::shared_ptr<const roll::Score> score = ScoreOf("m050 t048 c r e = o4 t048 g r g");
};

TEST_F(RollView, NotesInTheirVoicesColoursAndNothingWhereBothRest)
{
    converter::win32::ShowRoll(view, {score});
    Painted(view, [&](HDC dc, const roll::Frame& f) {
        EXPECT_EQ(f.bars.size(), 4u) << "two bars a voice";
        for (const roll::Bar& b : f.bars)
            EXPECT_EQ(GetPixel(dc, b.rect.x + b.rect.width / 2, b.rect.y + b.rect.height / 2), Ref(c.voice[b.voice]))
                << "a note of voice " << b.voice + 1 << " at x " << b.rect.x;
        const int rest = f.notes.x + f.notes.width * 3 / 8 + 2;
        int coloured = -1;  // the first height in a voice's colour
        for (int y = 0; y < 240 && coloured < 0; ++y) {
            const COLORREF p = GetPixel(dc, rest, y);
            if (p == Ref(c.voice[0]) || p == Ref(c.voice[1])) coloured = y;
        }
        EXPECT_EQ(coloured, -1) << "a voice's colour where both rest";
    });
}

// Playing the e: it and the second voice's g are lit, the line is there.
TEST_F(RollView, PlayingShowsTheLineAndLightsTheSoundingNotes)
{
    converter::win32::ShowRoll(view, {score, true, 2 * 6615 + 6615 / 2});
    Painted(view, [&](HDC dc, const roll::Frame& f) {
        EXPECT_GE(f.line, 0);
        EXPECT_EQ(GetPixel(dc, f.line, 2), Ref(c.line)) << "the position line";
        int lit = 0;
        for (const roll::Bar& b : f.bars) {
            if (!b.lit) continue;
            ++lit;
            EXPECT_EQ(GetPixel(dc, b.rect.x + 3, b.rect.y + b.rect.height / 2), Ref(c.lit[b.voice]))
                << "the sounding note of voice " << b.voice + 1;
        }
        EXPECT_EQ(lit, 2) << "both voices' sounding notes lit";
    });
}

// What the channel holds now, without waiting: the pipe is peeked first.
std::string Pending(platform::ChannelReader& reader)
{
    DWORD ready = 0;
    std::string got;
    if (PeekNamedPipe(reinterpret_cast<HANDLE>(reader.Native()), nullptr, 0, nullptr, &ready, nullptr) && ready)
        reader.ReadSome(got);
    return got;
}

LPARAM Point(const roll::Rect& r)
{
    return MAKELPARAM(r.x + r.width / 2, r.y + r.height / 2);
}

// The roll as the player window binds it: the note chosen goes through the
// status to the editor's channel, by the byte of its letter.  The fifth note
// is the "+g" whose letter is byte 10; a click beside every note says
// nothing, and without an editor a click harms nothing.
TEST_F(RollView, AClickedNoteTakesTheCaretADoubleClickPlaysFromIt)
{
    const auto melody = ScoreOf("m050 cdef+gab");
    converter::win32::ShowRoll(view, {melody});
    converter::Status status(true);
    converter::win32::OnNoteChosen(view, [&](std::size_t letter, bool play) { status.ChooseNote(letter, play); });
    const roll::Frame f = converter::win32::RollFrame(view);
    ASSERT_EQ(f.bars.size(), 7u) << "a bar a note";
    const LPARAM fifth = Point(f.bars[4].rect);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, fifth);  // nobody listens yet

    platform::TestPipe pipe = platform::MakeTestPipe();
    converter::EditorLink editor(platform::ChannelWriter::Adopt(pipe.writeEnd));
    editor.Watch(status);
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, fifth);
    EXPECT_EQ(Pending(pipe.reader), "caret 10\n");
    SendMessageW(view, WM_LBUTTONDBLCLK, MK_LBUTTON, fifth);
    EXPECT_EQ(Pending(pipe.reader), "play from 10\n");
    // The b's row at the time of the c, and the column of the names.
    const roll::Rect &first = f.bars.front().rect, &last = f.bars.back().rect;
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.x + first.width / 2, last.y + last.height / 2));
    SendMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(f.notes.x / 2, last.y + last.height / 2));
    EXPECT_EQ(Pending(pipe.reader), "") << "a click beside the notes";
}

}  // namespace
