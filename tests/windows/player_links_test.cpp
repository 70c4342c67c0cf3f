// The Windows editor's side of its players under Wine: the bytes a player
// sends come through a reading thread to the window's thread and become
// lit notes, the caret and play-from, in the box's units of the text now;
// a player that ends is let go; the editor window starts its players with a
// channel, follows them, and closes while one runs without waiting for it.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/win32/editor_window_win32.h"
#include "editor/win32/player_links_win32.h"
#include "platform/channel.h"

namespace {

using Units = std::vector<editor::UnitRange>;

bool Send(std::intptr_t writeEnd, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(reinterpret_cast<HANDLE>(writeEnd), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
}

// Runs the thread's messages until done says so; false when it never does
// (a bound against hanging, not a measure of speed).
template <typename Done>
bool PumpUntil(Done done)
{
    const ULONGLONG start = GetTickCount64();
    while (!done()) {
        if (GetTickCount64() - start > 30000) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return true;
}

// Links handed their bytes through a window of their own, the requests
// recorded.
class Links : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PelmoLinksTest";
        RegisterClassW(&wc);
        window = CreateWindowW(L"PelmoLinksTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        editor::PlayerRequests requests;
        requests.light = [this](const Units& notes) { lights.push_back(notes); };
        requests.caret = [this](std::size_t unit) { carets.push_back(unit); };
        requests.playFrom = [this](std::size_t unit) { playFroms.push_back(unit); };
        links = std::make_unique<PlayerLinksWin32>(window, requests);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(links.get()));
    }

    void TearDown() override
    {
        links.reset();
        if (window) DestroyWindow(window);
    }

    static LRESULT CALLBACK Procedure(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* l = reinterpret_cast<PlayerLinksWin32*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        if (l && l->Handle(message)) return 0;
        return DefWindowProcW(w, message, wParam, lParam);
    }

    // A player of the text "ドcd" (bytes: 2, 1, 1), its write end kept.
    std::intptr_t Player()
    {
        platform::TestPipe pipe = platform::MakeTestPipe();
        links->Follow(std::move(pipe.reader), {0, 2, 3, 4});
        return pipe.writeEnd;
    }

    HWND window = nullptr;
    std::unique_ptr<PlayerLinksWin32> links;
    std::vector<Units> lights;
    std::vector<std::size_t> carets, playFroms;
};

// Bytes become units of the text now: an edit before the note moves it, the
// caret goes where the note's letter now is; at the end the light goes out
// and the player is let go.
TEST_F(Links, NotesAndTheCaretInUnitsOfTheTextNowThenTheEnd)
{
    const std::intptr_t player = Player();
    ASSERT_TRUE(Send(player, "notes 2-3 none\n"));
    ASSERT_TRUE(PumpUntil([&] { return !lights.empty() && lights.back() == Units{{1, 2}}; }))
        << "bytes 2-3 are the c, unit 1";
    links->Edited(0, 0, 1);
    EXPECT_EQ(lights.back(), (Units{{2, 3}})) << "a unit typed in front moves the light along";
    ASSERT_TRUE(Send(player, "caret 3\nplay from 2\n"));
    ASSERT_TRUE(PumpUntil([&] { return !playFroms.empty(); }));
    EXPECT_EQ(carets, std::vector<std::size_t>{3}) << "the d, one unit on";
    EXPECT_EQ(playFroms, std::vector<std::size_t>{2});
    CloseHandle(reinterpret_cast<HANDLE>(player));
    ASSERT_TRUE(PumpUntil([&] { return links->Reading() == 0; })) << "an ended player is let go";
    EXPECT_EQ(lights.back(), Units{}) << "its light goes out";
}

// The newest player's notes are lit; an older one still takes the caret.
TEST_F(Links, TheNewestPlayersNotesAreLit)
{
    const std::intptr_t older = Player();
    const std::intptr_t newer = Player();
    ASSERT_TRUE(Send(older, "notes 0-2\ncaret 3\n"));
    ASSERT_TRUE(PumpUntil([&] { return !carets.empty(); }));
    for (const Units& l : lights) EXPECT_EQ(l, Units{}) << "nothing of the older player is lit";
    ASSERT_TRUE(Send(newer, "notes 3-4\n"));
    ASSERT_TRUE(PumpUntil([&] { return !lights.back().empty(); }));
    EXPECT_EQ(lights.back(), (Units{{2, 3}}));
    CloseHandle(reinterpret_cast<HANDLE>(older));
    CloseHandle(reinterpret_cast<HANDLE>(newer));
    ASSERT_TRUE(PumpUntil([&] { return links->Reading() == 0; }));
}

std::size_t CaretOf(HWND box)
{
    DWORD start = 0;
    SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return start;
}

// F1 and play-from start players with a channel and follow them: the
// sounding note is lit and the caret goes to a chosen note, both where the
// note now is after an edit in front of it; a double-clicked note plays
// from it; the window closes while a player runs, its reading ended.
TEST(EditorWindowPlayers, CaretPlayFromAndClosingWhileAPlayerRuns)
{
    std::vector<std::string> lines;
    std::vector<std::intptr_t> players;
    {
        EditorWindow form(GetModuleHandleA(nullptr));
        ASSERT_NE(form.Handle, nullptr);
        form.Show(SW_SHOW);
        form.AskSave = [](const std::string&) { return editor::Answer::DontSave; };
        form.StartPlayer = [&](const std::string&, const std::string& line) {
            platform::TestPipe pipe = platform::MakeTestPipe();
            lines.push_back(line);
            players.push_back(pipe.writeEnd);
            return std::move(pipe.reader);
        };
        SetWindowTextA(form.TextBox, "m100 cdefgab");  // the g is byte 9
        form.Run(editor::Command::Play);
        ASSERT_EQ(lines.size(), 1u) << "F1 starts a player";
        ASSERT_TRUE(Send(players[0], "notes 5-6\ncaret 9\n"));
        EXPECT_TRUE(PumpUntil([&] { return CaretOf(form.TextBox) == 9; })) << "the caret on the g";
        EXPECT_EQ(form.Reading->Lit(), (Units{{5, 6}})) << "the c lit";
        // Two letters typed at the front: the light moves along.
        SendMessageA(form.TextBox, EM_SETSEL, 0, 0);
        SendMessageA(form.TextBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("XY"));
        EXPECT_EQ(form.Reading->Lit(), (Units{{7, 8}}));
        ASSERT_TRUE(Send(players[0], "play from 10\n"));
        ASSERT_TRUE(PumpUntil([&] { return lines.size() == 2; })) << "play-from starts a player";
        EXPECT_EQ(lines[1].substr(lines[1].size() - 6), " /p:12") << "from the a, two bytes on: " << lines[1];
        EXPECT_EQ(CaretOf(form.TextBox), 12u);
        EXPECT_EQ(form.Reading->Lit(), Units{}) << "the newer player has lit nothing yet";
        CloseHandle(reinterpret_cast<HANDLE>(players[0]));
        EXPECT_TRUE(PumpUntil([&] { return form.Players->Reading() == 1; })) << "the first player is let go";
        SendMessageA(form.Handle, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(form.Handle));
    }
    EXPECT_FALSE(Send(players[1], "ended\n")) << "the running player's channel was closed with the editor";
    CloseHandle(reinterpret_cast<HANDLE>(players[1]));
}

}  // namespace
