// The Win32 player window's piano roll under Wine: a roll view of a
// two-voice melody, painted as the window paints it, holds each voice's
// colour where its notes are, nothing of either where the rests are, and
// while playing the line and the sounding notes lit.
#include <windows.h>

#include <memory>
#include <string>

#include "roll.h"
#include "roll_view_win32.h"
#include "win_check.h"

namespace {

namespace roll = converter::roll;
using wincheck::Check;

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

}  // namespace

int main()
{
    // A top window to hold the view: the view's own class will do.
    HWND top = converter::win32::CreateRollView(nullptr, 0, 0, 0, 0);
    Check(top != nullptr, "a window to hold the view (error " + std::to_string(GetLastError()) + ")");
    HWND view = converter::win32::CreateRollView(top, 0, 0, 640, 240);
    Check(view != nullptr, "the roll view is made (error " + std::to_string(GetLastError()) + ")");
    if (!view) return wincheck::Summary();
    const roll::Palette& c = roll::Colours();

    // First voice: c, a rest, e; second voice: g an octave up, a rest, g.
    const auto score = ScoreOf("m050 t048 c r e = o4 t048 g r g");
    converter::win32::ShowRoll(view, {score});
    Painted(view, [&](HDC dc, const roll::Frame& f) {
        Check(f.bars.size() == 4, "four bars, two a voice");
        for (const roll::Bar& b : f.bars)
            Check(GetPixel(dc, b.rect.x + b.rect.width / 2, b.rect.y + b.rect.height / 2) == Ref(c.voice[b.voice]),
                  "a note of voice " + std::to_string(b.voice + 1) + " in its colour at x " + std::to_string(b.rect.x));
        const int rest = f.notes.x + f.notes.width * 3 / 8 + 2;
        bool clear = true;
        for (int y = 0; y < 240; ++y) {
            const COLORREF p = GetPixel(dc, rest, y);
            clear = clear && p != Ref(c.voice[0]) && p != Ref(c.voice[1]);
        }
        Check(clear, "nothing of either voice where both rest");
    });

    // Playing the e: it and the second voice's g are lit, the line is there.
    converter::win32::ShowRoll(view, {score, true, 2 * 6615 + 6615 / 2});
    Painted(view, [&](HDC dc, const roll::Frame& f) {
        Check(f.line >= 0 && GetPixel(dc, f.line, 2) == Ref(c.line), "the position line");
        int lit = 0;
        for (const roll::Bar& b : f.bars) {
            if (!b.lit) continue;
            ++lit;
            Check(GetPixel(dc, b.rect.x + 3, b.rect.y + b.rect.height / 2) == Ref(c.lit[b.voice]),
                  "the sounding note of voice " + std::to_string(b.voice + 1) + " lit");
        }
        Check(lit == 2, "both voices' sounding notes lit");
    });
    DestroyWindow(top);
    return wincheck::Summary();
}
