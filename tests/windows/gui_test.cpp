// The Windows tests of the editor window: they create EditorWindow and drive
// it with window messages, as the system and the user do: button clicks, menu
// commands and their shortcuts, the file dialog (answered in its place), file
// drops, playing, save-and-make, help and closing.
//
//   pelmo_gui_wintest.exe --gtest_filter=-RealConverter.*:WideWindow.*
//       run from a folder of its own that also holds pelmo.exe, the stub
//       converter that records each command line it is started with in
//       pelmo-args.txt; where no second process can be started (a 32-bit
//       Wine under an emulator) the launches are skipped
//   pelmo_gui_wintest.exe --gtest_filter=RealConverter.*
//       run beside the real pelmo.exe and pelmo.dll: F1 makes and plays
//       pelmo.wav, or with no audio device the converter reports the failure
//       in its error box
//   pelmo_gui_wintest.exe --gtest_filter=WideWindow.*
//       run on a system of another language (an English locale): the
//       window's texts, a Shift-JIS text's bytes and the reading view
//
// Built like the editor, its Japanese literals are Shift-JIS bytes; but for
// WideWindow.* it needs the Japanese code page (932) as the system's ANSI
// code page.
#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <gtest/gtest.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/midiopen.h"
#include "editor/win32/editor_window_win32.h"
#include "platform/io.h"
#include "editor/core/textbytes.h"
#include "tests/text_byte_cases.h"
#include "tests/windows/win_files.h"

namespace {

using winfiles::Exists;
using winfiles::OwnFolder;
using winfiles::Read;
using winfiles::Write;

// A check of the window's behaviour, failing the running test at the
// caller's line.
void Check(bool ok, const std::string& what, std::source_location at = std::source_location::current())
{
    if (!ok) ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line())) << what;
}

std::string ToText(const std::string& s)
{
    return s;
}

std::string ToText(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

template <typename T>
std::string ToText(T n)
{
    return std::to_string(n);
}

template <typename T>
void CheckEq(const T& got, const T& want, const std::string& what,
             std::source_location at = std::source_location::current())
{
    if (!(got == want))
        ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line()))
            << what << "\n   got: [" << ToText(got) << "]\n  want: [" << ToText(want) << "]";
}

// Wide texts and those of the system's code page (932 here), both ways.
std::string Narrow(std::wstring_view text)
{
    std::string out(text.size() * 2, '\0');
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return out;
}

std::wstring Wide(std::string_view text)
{
    std::wstring out(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                      static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    return out;
}

std::string TextOf(HWND window)
{
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// A key as it reaches the message loop, with the modifier keys held.
bool PressKey(EditorWindow& form, HWND target, WPARAM key, bool control = false, bool shift = false)
{
    BYTE state[256] = {};
    if (control) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    SetKeyboardState(state);
    MSG message{};
    message.hwnd = target;
    message.message = WM_KEYDOWN;
    message.wParam = key;
    message.lParam = 1;
    const bool handled = form.PreTranslateMessage(message);
    BYTE none[256] = {};
    SetKeyboardState(none);
    return handled;
}

void Menu(EditorWindow& form, WORD id)
{
    SendMessageA(form.Handle, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// Drop memory as the shell hands it over: a DROPFILES header followed by the
// paths, each ended by a zero byte, and one more zero byte.
HDROP MakeDrop(const std::vector<std::string>& paths)
{
    std::size_t size = sizeof(DROPFILES) + 1;
    for (const auto& p : paths) size += p.size() + 1;
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = FALSE;
    char* out = reinterpret_cast<char*>(header + 1);
    for (const auto& p : paths) {
        std::memcpy(out, p.c_str(), p.size() + 1);
        out += p.size() + 1;
    }
    *out = 0;
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// Answers the file dialog in the user's place and records what it was shown.
struct DialogAnswers {
    int shown = 0;
    std::vector<std::optional<std::string>> answers;  // empty: Cancel
    std::string offered;                               // the file name filled in
    std::string filter;                                // with its zero bytes
    DWORD flags = 0;
    DWORD filterIndex = 0;
    bool defaultExtension = false;

    void Attach(EditorWindow& form)
    {
        form.TextDialog.Show = [this](OPENFILENAMEW& dialog) {
            ++shown;
            offered = Narrow(dialog.lpstrFile);
            const wchar_t* f = dialog.lpstrFilter;
            std::size_t n = 0;
            while (f[n] || f[n + 1]) ++n;
            filter = Narrow(std::wstring_view(f, n + 2));
            flags = dialog.Flags;
            filterIndex = dialog.nFilterIndex;
            defaultExtension = dialog.lpstrDefExt != nullptr;
            if (answers.empty()) return FALSE;
            const std::optional<std::string> answer = answers.front();
            answers.erase(answers.begin());
            if (!answer) return FALSE;
            lstrcpynW(dialog.lpstrFile, Wide(*answer).c_str(), static_cast<int>(dialog.nMaxFile));
            dialog.nFilterIndex = 2;  // the user picked "all files"
            return TRUE;
        };
    }
};

// Answers the questions before something is lost, and records them.
struct Questions {
    std::vector<std::string> asked;
    editor::Answer save = editor::Answer::DontSave;
    bool replace = true;

    void Attach(EditorWindow& form)
    {
        form.AskSave = [this](const std::string& question) {
            asked.push_back(question);
            return save;
        };
        form.AskReplace = [this](const std::string& question) {
            asked.push_back(question);
            return replace;
        };
    }
};

struct ErrorBoxes {
    std::vector<std::string> texts;
    std::string caption;
    UINT style = 0;

    void Attach(EditorWindow& form)
    {
        form.ErrorBox = [this](HWND, const char* text, const char* boxCaption, UINT boxStyle) {
            texts.push_back(text);
            caption = boxCaption;
            style = boxStyle;
            return IDOK;
        };
    }
};

std::vector<std::string> RecordedCommandLines(const std::string& folder, std::size_t atLeast)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 2000; ++i) {
        lines.clear();
        const std::string all = Read(folder + "pelmo-args.txt");
        std::size_t start = 0;
        for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(all.substr(start, end - start));
        if (lines.size() >= atLeast) break;
        Sleep(10);
    }
    return lines;
}

RECT PlaceOf(HWND form, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void WindowAndControls(EditorWindow& form, const std::string& folder)
{
    CheckEq(form.ProgramFolder, folder, "ProgramFolder is the program's folder with one backslash");
    CheckEq(TextOf(form.Handle), std::string("PELMO(Version1.1)"), "window caption");
    RECT client;
    GetClientRect(form.Handle, &client);
    CheckEq(client.right, 519L, "client width");
    // The designed 387 pixels and the status line under the edit box.
    CheckEq(client.bottom, 387L + editor::kStatusHeight, "client height");
    RECT outer;
    GetWindowRect(form.Handle, &outer);
    CheckEq(outer.left, 192L, "window left");
    CheckEq(outer.top, 109L, "window top");
    const LONG style = GetWindowLongA(form.Handle, GWL_STYLE);
    Check((style & WS_SYSMENU) && (style & WS_MINIMIZEBOX), "system menu and minimise box");
    Check(!(style & WS_MAXIMIZEBOX) && !(style & WS_THICKFRAME), "no maximise box, not resizable");
    Check(GetWindowLongA(form.Handle, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, "the window accepts dropped files");
    CheckEq(GetClassLongPtrA(form.Handle, GCLP_HBRBACKGROUND), static_cast<ULONG_PTR>(COLOR_BTNFACE + 1),
            "button-face background");

    auto iconWidth = [](HICON icon) {
        ICONINFO info{};
        if (!icon || !GetIconInfo(icon, &info)) return 0L;
        BITMAP bitmap{};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return bitmap.bmWidth;
    };
    CheckEq(iconWidth(reinterpret_cast<HICON>(GetClassLongPtrA(form.Handle, GCLP_HICON))), 32L, "32-pixel icon");
    CheckEq(iconWidth(reinterpret_cast<HICON>(GetClassLongPtrA(form.Handle, GCLP_HICONSM))), 16L, "16-pixel icon");

    std::map<HWND, std::string> hints;
    const auto tools = static_cast<int>(SendMessageA(form.Hints, TTM_GETTOOLCOUNT, 0, 0));
    for (int i = 0; i < tools; ++i) {
        char text[80] = {};
        TTTOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.lpszText = text;
        if (SendMessageA(form.Hints, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&tool)))
            hints[reinterpret_cast<HWND>(tool.uId)] = text;
    }

    // Every control is shown whole inside the window, over no other one,
    // with its text, its tool tip and Japanese letters.
    std::vector<std::pair<RECT, std::string>> seen;
    for (const editor::ControlEntry& entry : editor::kControls) {
        const HWND control = form.Control(entry.control);
        const std::string name = editor::ControlName(entry.control);
        Check(control && IsWindowVisible(control), name + " is shown");
        // A drop-down box's place is its closed field's; its list opens below.
        const RECT r = PlaceOf(form.Handle, control);
        Check(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom,
              name + " lies inside the window");
        for (const auto& [other, otherName] : seen) {
            RECT both;
            Check(!IntersectRect(&both, &r, &other), name + " lies over no other control (" + otherName + ")");
        }
        seen.emplace_back(r, name);
        CheckEq(TextOf(control), std::string(entry.text), name + " text");
        // The text box's tip tells of the character under the pointer.
        if (entry.kind != editor::ControlKind::TextBox)
            CheckEq(hints.count(control) ? hints[control] : std::string("(none)"),
                    std::string(entry.hint ? entry.hint : "(none)"), name + " hint");
        LOGFONTA font{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)), sizeof font, &font);
        if (entry.kind == editor::ControlKind::TextBox) {
            // The rich edit box's own character format.
            CHARFORMAT2W format{};
            format.cbSize = sizeof format;
            SendMessageW(control, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
            font.lfCharSet = format.bCharSet;
        }
        CheckEq(static_cast<int>(font.lfCharSet), static_cast<int>(SHIFTJIS_CHARSET), name + " character set");
    }
    // The status line under the text box, inside the window too.
    const RECT box = PlaceOf(form.Handle, form.TextBox);
    for (HWND part : {form.Status->Text, form.Status->Caret, form.Status->File}) {
        const RECT r = PlaceOf(form.Handle, part);
        Check(IsWindowVisible(part) && r.top >= box.bottom && r.bottom <= client.bottom, "the status line is shown");
    }

    // The lists of the drop-down boxes.
    auto item = [](HWND box, int i) {
        char text[16] = {};
        SendMessageA(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        return std::string(text);
    };
    for (HWND box : {form.Control(editor::Control::TempoBox), form.Control(editor::Control::LengthBox)}) {
        CheckEq(static_cast<long>(SendMessageA(box, CB_GETCOUNT, 0, 0)), 100L, "a hundred list items");
        CheckEq(item(box, 0) + " " + item(box, 41) + " " + item(box, 99), std::string("001 042 100"), "list texts");
    }
    CheckEq(static_cast<long>(SendMessageA(form.Control(editor::Control::OctaveBox), CB_GETCOUNT, 0, 0)), 0L, "OctaveBox has no list");

    // The menu.
    auto caption = [](HMENU menu, UINT position) {
        char text[80] = {};
        GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
        return std::string(text);
    };
    HMENU bar = GetMenu(form.Handle);
    CheckEq(GetMenuItemCount(bar), 2, "two items on the menu bar");
    CheckEq(caption(bar, 0), std::string("ファイル"), "FileMenu caption");
    CheckEq(static_cast<const void*>(GetSubMenu(bar, 0)), static_cast<const void*>(form.FileMenu), "FileMenu sub-menu");
    CheckEq(caption(bar, 1) + " " + std::to_string(GetMenuItemID(bar, 1)),
            std::string("ヘルプ ") + std::to_string(EditorWindow::CommandId(editor::Command::Help)), "Help at the top level");
    struct Item {
        const char* caption;
        UINT id;
    };
    const Item items[] = {
        {"新規", EditorWindow::CommandId(editor::Command::New)},
        {"開く", EditorWindow::CommandId(editor::Command::Open)},
        {"MIDIファイルを読み込む", EditorWindow::CommandId(editor::Command::ReadMidi)},
        {"保存", EditorWindow::CommandId(editor::Command::SaveAs)},
        {"上書き保存\tCtrl+S", EditorWindow::CommandId(editor::Command::Save)},
        {"保存＋MLD作成＋WAV作成", EditorWindow::CommandId(editor::Command::SaveAndMake)},
        {"", 0},
        {"編集中をWAV演奏\tF1", EditorWindow::CommandId(editor::Command::Play)},
        {"カーソル位置から演奏\tShift+F1", EditorWindow::CommandId(editor::Command::PlayFromCaret)},
        {"音符ボタンで音を鳴らす", EditorWindow::CommandId(editor::Command::Sound)},
        {"", 0},
        {"全角の英数字を半角にする", EditorWindow::CommandId(editor::Command::HalfWidth)},
    };
    CheckEq(GetMenuItemCount(form.FileMenu), 12, "twelve items under FileMenu");
    for (UINT i = 0; i < std::size(items); ++i) {
        const std::string which = std::string("FileMenu item ").append(std::to_string(i));
        CheckEq(caption(form.FileMenu, i), std::string(items[i].caption), which);
        if (items[i].id) CheckEq(GetMenuItemID(form.FileMenu, i), items[i].id, which + " id");
    }
    Check(GetMenuState(form.FileMenu, 6, MF_BYPOSITION) & MF_SEPARATOR, "the separator is a separator");
    // The full-width plus is Shift-JIS 81 7B.
    Check(caption(form.FileMenu, 5).substr(4, 2) == "\x81\x7B", "full-width plus as 81 7B");
}

void TabOrder(EditorWindow& form)
{
    const auto order = form.TabOrder();
    CheckEq(static_cast<const void*>(GetFocus()), static_cast<const void*>(form.TextBox), "the edit box has the focus");
    auto holds = [](HWND control) {
        HWND focus = GetFocus();
        return focus == control || IsChild(control, focus);
    };
    for (std::size_t i = 1; i <= order.size(); ++i) {
        Check(PressKey(form, GetFocus(), VK_TAB), "Tab is the window's");
        Check(holds(order[i % order.size()]), "Tab moves to position " + std::to_string(i % order.size()));
    }
    PressKey(form, GetFocus(), VK_TAB, false, true);
    Check(holds(form.Control(editor::Control::OctaveButton)), "Shift+Tab from the edit box moves to OctaveButton");
    PressKey(form, GetFocus(), VK_TAB);
    Check(holds(form.TextBox), "and Tab back to the edit box");
    PressKey(form, form.Control(editor::Control::OctaveButton), 'A');
    Check(holds(form.TextBox), "other keys pass");
}

void Buttons(EditorWindow& form)
{
    // Sounding notes start converters: switched off here, tried in Launches.
    if (form.SoundOn) Menu(form, EditorWindow::CommandId(editor::Command::Sound));
    Check(!form.SoundOn, "the menu switches the note buttons' sound off");
    SetWindowTextA(form.TextBox, "xyz");
    SendMessageA(form.TextBox, EM_SETSEL, 1, 2);
    SendMessageA(form.Control(editor::Control::NoteC), BM_CLICK, 0, 0);
    CheckEq(TextOf(form.TextBox), std::string("xCz"), "a note replaces the selection");
    DWORD from = 0, to = 0;
    SendMessageA(form.TextBox, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    CheckEq(std::to_string(from) + "-" + std::to_string(to), std::string("2-2"), "the caret follows the letter");
    CheckEq(static_cast<const void*>(GetFocus()), static_cast<const void*>(form.Control(editor::Control::NoteC)), "the focus stays on the button");
    Check(!SendMessageA(form.TextBox, EM_CANUNDO, 0, 0), "the edit box's undo does not record the insertion");

    SendMessageA(form.TextBox, EM_SETSEL, 3, 3);
    for (HWND b : {form.Control(editor::Control::NoteD), form.Control(editor::Control::NoteE), form.Control(editor::Control::NoteF), form.Control(editor::Control::NoteG), form.Control(editor::Control::NoteA), form.Control(editor::Control::NoteB), form.Control(editor::Control::Rest)})
        SendMessageA(b, BM_CLICK, 0, 0);
    CheckEq(TextOf(form.TextBox), std::string("xCzDEFGABR"), "the note buttons insert at the caret");

    struct Case {
        HWND button;
        HWND box;
        const char* boxText;  // nullptr: as it stands
        const char* inserted;
    };
    const Case cases[] = {
        {form.Control(editor::Control::TempoButton), form.Control(editor::Control::TempoBox), nullptr, "M050"},
        {form.Control(editor::Control::LengthButton), form.Control(editor::Control::LengthBox), nullptr, "T050"},
        {form.Control(editor::Control::OctaveButton), form.Control(editor::Control::OctaveBox), nullptr, "O4"},
        {form.Control(editor::Control::TempoButton), form.Control(editor::Control::TempoBox), "120", "M120"},
        {form.Control(editor::Control::TempoButton), form.Control(editor::Control::TempoBox), "", "M"},
        {form.Control(editor::Control::LengthButton), form.Control(editor::Control::LengthBox), "ab 7", "Tab 7"},
        {form.Control(editor::Control::OctaveButton), form.Control(editor::Control::OctaveBox), "五", "O五"},
    };
    for (const Case& c : cases) {
        if (c.boxText) SetWindowTextA(c.box, c.boxText);
        SetWindowTextA(form.TextBox, "");
        SendMessageA(c.button, BM_CLICK, 0, 0);
        CheckEq(TextOf(form.TextBox), std::string(c.inserted), std::string("command button inserts ") + c.inserted);
    }
}

// The status line under the edit box follows the text: the whole text's
// figures, and what is in force at the caret.
void StatusLine(EditorWindow& form)
{
    auto pump = [] {
        for (int i = 0; i < 30; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            Sleep(10);
        }
    };
    SetWindowTextA(form.TextBox, "m080 t024 cdef");
    pump();
    CheckEq(TextOf(form.Status->Text), std::string("1声 音符4 0:00.8 速さ80(1行目のm080)"),
            "the status line gives the text's figures");
    SendMessageA(form.TextBox, EM_SETSEL, 5, 5);
    pump();
    CheckEq(TextOf(form.Status->Caret), std::string("O3 T050 V100"), "and those in force at the caret");
    SendMessageA(form.TextBox, EM_SETSEL, 14, 14);
    pump();
    CheckEq(TextOf(form.Status->Caret), std::string("O3 T024 V100"), "which follow the caret");
    SetWindowTextA(form.TextBox, "");
}

void OpenAndSave(EditorWindow& form, const std::string& folder, DialogAnswers& dialog, ErrorBoxes& errors)
{
    static const char kFilter[] = "変換元ファイル(*.txt)\0*.txt\0すべてのファイル\0*.*\0";
    const std::string dialogFilter(kFilter, sizeof kFilter);
    // Ctrl+S with no file name yet shows the dialog; Cancel changes nothing.
    SetWindowTextA(form.TextBox, "cde");
    Check(PressKey(form, form.TextBox, 'S', true), "Ctrl+S is a shortcut");
    CheckEq(dialog.shown, 1, "Ctrl+S without a file name shows the dialog");
    CheckEq(dialog.filter, dialogFilter, "the dialog's filter");
    CheckEq(dialog.flags, static_cast<DWORD>(OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR),
            "dialog flags");
    CheckEq(dialog.filterIndex, static_cast<DWORD>(1), "the text files' filter first");
    Check(!dialog.defaultExtension, "no extension is added");
    CheckEq(form.TextDialog.FileName, std::string(), "Cancel keeps the file name empty");

    const std::string source = folder + "source.txt";
    Write(source, "t050 ドレミ\nabc\rdef\r\nghi");
    dialog.answers = {source};
    Menu(form, EditorWindow::CommandId(editor::Command::Open));
    CheckEq(TextOf(form.TextBox), std::string("t050 ドレミ\r\nabc\r\ndef\r\nghi"), "Open shows the text with CR LF");
    CheckEq(form.TextDialog.FileName, source, "Open takes the chosen name");

    dialog.answers = {std::nullopt};
    SetWindowTextA(form.TextBox, "kept");
    Menu(form, EditorWindow::CommandId(editor::Command::Open));
    CheckEq(dialog.offered, source, "the dialog offers the current file name");
    CheckEq(dialog.filterIndex, static_cast<DWORD>(2), "the dialog keeps the filter last chosen");
    CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "kept|" + source, "Cancel changes nothing");

    const std::string saved = folder + "saved";
    SetWindowTextA(form.TextBox, "m060 ドレミ\r\n\r\ncde");
    dialog.answers = {saved};
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAs));
    CheckEq(Read(saved), std::string("m060 ドレミ\r\n\r\ncde"), "Save writes the bytes as they stand");
    Check(!Exists(saved + ".txt") && !Exists(saved + ".part"), "no extension added, nothing left beside");

    const int shown = dialog.shown;
    SetWindowTextA(form.TextBox, "efg\r\n");
    PressKey(form, form.TextBox, 'S', true);
    CheckEq(dialog.shown, shown, "Ctrl+S with a file name shows no dialog");
    CheckEq(Read(saved), std::string("efg\r\n"), "Ctrl+S replaces the file");

    // Failures: the error box, and nothing lost.
    CheckEq(errors.texts.size(), static_cast<std::size_t>(0), "no error so far");
    const std::string nowhere = folder + "no such folder\\x.txt";
    dialog.answers = {nowhere};
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAs));
    CheckEq(errors.texts.size(), static_cast<std::size_t>(1), "a failed save shows the error box");
    CheckEq(errors.caption, std::string("PELMO(Version1.0)"), "the error box has the application title");
    CheckEq(errors.style, static_cast<UINT>(MB_OK | MB_ICONSTOP), "one OK button and the stop icon");
    Check(!errors.texts.empty() && errors.texts.back().find(nowhere) != std::string::npos, "the error names the file");
    CheckEq(form.TextDialog.FileName, saved, "the name that could not be saved under is not the current file");

    // A file held open by a program that does not let it be replaced.
    const std::string locked = folder + "locked.txt";
    Write(locked, "old");
    HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    dialog.answers = {locked};
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAs));
    CloseHandle(holder);
    CheckEq(errors.texts.size(), static_cast<std::size_t>(2), "a file that cannot be replaced is an error");
    CheckEq(Read(locked), std::string("old"), "a failed save leaves the old file as it was");
    Check(!Exists(locked + ".part"), "and nothing beside it");

    dialog.answers = {folder + "missing.txt"};
    SetWindowTextA(form.TextBox, "kept");
    Menu(form, EditorWindow::CommandId(editor::Command::Open));
    CheckEq(errors.texts.size(), static_cast<std::size_t>(3), "opening a missing file is an error");
    CheckEq(TextOf(form.TextBox), std::string("kept"), "and the edit box keeps its text");
}

void Drops(EditorWindow& form, const std::string& folder, ErrorBoxes& errors)
{
    const std::string a = folder + "a.txt", b = folder + "b.txt", c = folder + "c.TXT";
    Write(a, "aaa");
    Write(b, "bbb");
    Write(c, "c1\nc2\n");
    SendMessageA(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({a, b, c})), 0);
    CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "c1\r\nc2\r\n|" + c, "three files: the last one stays");

    const std::size_t before = errors.texts.size();
    SendMessageA(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({b, folder + "gone.txt", a})), 0);
    CheckEq(errors.texts.size(), before + 1, "a missing dropped file is an error");
    CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "bbb|" + b, "the files after it are not read");

    // A path longer than 255 bytes is refused by its whole name.
    std::string longPath = folder;
    while (longPath.size() < 300) longPath += "ドレミ";
    longPath += ".txt";
    SendMessageA(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({longPath, a})), 0);
    CheckEq(errors.texts.size(), before + 2, "a long dropped path is an error");
    Check(errors.texts.back().find(longPath) != std::string::npos, "the error names the whole path");
    CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "bbb|" + b, "nothing opened, the file name kept");
}

// pelmo_gui.exe FILE: the files after the program's name open as a drop of
// them would, with the same refusals.
void CommandLine(EditorWindow& form, const std::string& folder, ErrorBoxes& errors)
{
    auto open = [&](std::vector<std::string> words) {
        words.insert(words.begin(), folder + "pelmo_gui.exe");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        form.OpenCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    const std::string song = folder + "my song.txt";
    Write(song, "o4 cde\r\nm120 fga");
    SetWindowTextA(form.TextBox, "");
    open({song});
    CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "o4 cde\r\nm120 fga|" + song, "the file opens");
    // The status line reads the text opened, without a keystroke.
    for (int i = 0; i < 30; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
    Check(TextOf(form.Status->Text).find("音符6") != std::string::npos,
          "the status line counts the opened text's notes: " + TextOf(form.Status->Text));

    // A WAV file, a file larger than the text box takes and a pipe are refused,
    // each by its name, and the text stays.
    const std::string wav = folder + "tune.wav";
    Write(wav, std::string("RIFF\0\0\0\0WAVEfmt ", 16));
    const std::string big = folder + "big.txt";
    {
        HANDLE file = CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size;
        size.QuadPart = static_cast<LONGLONG>(editor::kLargestText) + 1;
        SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
        CloseHandle(file);
    }
    const std::string pipe = "\\\\.\\pipe\\pelmo-editor-test-" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2, 0, 0, 0, nullptr);
    Check(server != INVALID_HANDLE_VALUE, "a pipe to open");
    for (const std::string& refused : {wav, big, pipe}) {
        const std::size_t before = errors.texts.size();
        open({refused});
        CheckEq(errors.texts.size(), before + 1, refused + " is refused");
        Check(errors.texts.size() > before && errors.texts.back().find(refused) != std::string::npos,
              "the refusal names " + refused);
        CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "o4 cde\r\nm120 fga|" + song,
                "the text and its file stay");
    }
    CloseHandle(server);
    DeleteFileA(big.c_str());
}

void Launches(EditorWindow& form, const std::string& folder, DialogAnswers& dialog, ErrorBoxes& errors)
{
    const std::string converter = folder + "pelmo.exe ";
    form.TextDialog.FileName = folder + "b.txt";
    SetWindowTextA(form.TextBox, "o4 cde\r\nfga");
    Check(PressKey(form, form.TextBox, VK_F1), "F1 is a shortcut");
    CheckEq(Read(folder + "pelmo.txt"), std::string("o4 cde\r\nfga"), "F1 writes pelmo.txt");
    auto lines = RecordedCommandLines(folder, 1);
    CheckEq(lines.empty() ? std::string() : lines[0], converter + folder + "pelmo.txt タイトル 作者 /p",
            "F1 starts the converter with the play line");
    CheckEq(form.TextDialog.FileName, folder + "b.txt", "playing keeps the file name");

    // A converter still reading the last working text does not stop the next
    // play from rewriting it.
    SetWindowTextA(form.Control(editor::Control::Title), "My Song");
    SetWindowTextA(form.Control(editor::Control::Author), "");
    SetWindowTextA(form.TextBox, "o5 cde");
    const std::size_t errorsBefore = errors.texts.size();
    {
        platform::BinaryFile reader;
        reader.OpenRead(folder + "pelmo.txt");
        Menu(form, EditorWindow::CommandId(editor::Command::Play));
    }
    CheckEq(errors.texts.size(), errorsBefore, "pelmo.txt is rewritten while a reader holds it");
    CheckEq(Read(folder + "pelmo.txt"), std::string("o5 cde"), "the second play's text");
    SetWindowTextA(form.TextBox, "o4 cde\r\nfga");
    lines = RecordedCommandLines(folder, 2);
    CheckEq(lines.size() > 1 ? lines[1] : std::string(), converter + folder + "pelmo.txt My Song  /p",
            "blanks pass unquoted");

    dialog.answers = {std::nullopt, folder + "made.txt"};
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAndMake));
    Check(!Exists(folder + "made.txt"), "a cancelled save-and-make writes nothing");
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAndMake));
    CheckEq(Read(folder + "made.txt"), std::string("o4 cde\r\nfga"), "save-and-make writes the chosen file");
    lines = RecordedCommandLines(folder, 3);
    CheckEq(lines.size(), static_cast<std::size_t>(3), "one converter each for two plays and one save-and-make");
    CheckEq(lines.size() > 2 ? lines[2] : std::string(), converter + folder + "made.txt My Song ",
            "save-and-make starts the converter without /p");
    CheckEq(form.TextDialog.FileName, folder + "made.txt", "save-and-make takes the chosen name");

    // A name the converter refuses is refused before anything is written.
    Write(folder + "keep.WAV", "RIFF");
    const std::size_t errorsBeforeRefusal = errors.texts.size();
    dialog.answers = {folder + "keep.WAV"};
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAndMake));
    CheckEq(Read(folder + "keep.WAV"), std::string("RIFF"), "save-and-make leaves a refused name's file as it was");
    CheckEq(errors.texts.size(), errorsBeforeRefusal + 1, "save-and-make says why it refuses a name");
    CheckEq(RecordedCommandLines(folder, 3).size(), static_cast<std::size_t>(3), "a refused name starts nothing");
    std::remove((folder + "keep.WAV").c_str());

    // A note button sounds its note in the state the text has at the caret.
    Menu(form, EditorWindow::CommandId(editor::Command::Sound));
    SetWindowTextA(form.TextBox, "o5");
    SendMessageA(form.TextBox, EM_SETSEL, 2, 2);
    SendMessageA(form.Control(editor::Control::NoteG), BM_CLICK, 0, 0);
    SendMessageA(form.Control(editor::Control::Rest), BM_CLICK, 0, 0);
    lines = RecordedCommandLines(folder, 4);
    CheckEq(lines.size(), static_cast<std::size_t>(4), "ソ starts one converter, 休 none");
    CheckEq(lines.size() > 3 ? lines[3] : std::string(), converter + "--tone=v100o5G", "ソ after o5 sounds G of octave 5");
    Menu(form, EditorWindow::CommandId(editor::Command::Sound));
    CheckEq(TextOf(form.TextBox), std::string("o5GR"), "the sounding buttons insert their letters");

    // Shift+F1 plays from the caret: the play line ends in "/p:" and the
    // caret's byte offset in the working text.
    // The box counts a line break as one character.
    SetWindowTextA(form.TextBox, "o4 cde\r\nfga");
    SendMessageA(form.TextBox, EM_SETSEL, 7, 7);
    Check(PressKey(form, form.TextBox, VK_F1, false, true), "Shift+F1 is a shortcut");
    CheckEq(Read(folder + "pelmo.txt"), std::string("o4 cde\r\nfga"), "Shift+F1 writes pelmo.txt");
    lines = RecordedCommandLines(folder, 5);
    CheckEq(lines.size() > 4 ? lines[4] : std::string(), converter + folder + "pelmo.txt My Song  /p:8",
            "Shift+F1 starts the converter with the play line from the caret");

    // A converter that cannot be started is named in an error box.
    const std::string programFolder = form.ProgramFolder;
    const std::string bare = folder + "noconverter\\";
    CreateDirectoryA(bare.c_str(), nullptr);
    form.ProgramFolder = bare;
    const std::size_t errorsBeforeMissing = errors.texts.size();
    Menu(form, EditorWindow::CommandId(editor::Command::Play));
    CheckEq(errors.texts.size(), errorsBeforeMissing + 1, "a converter that cannot start gives an error box");
    Check(!errors.texts.empty() && errors.texts.back().find(bare + "pelmo.exe") != std::string::npos,
          "the error box names the converter");
    form.ProgramFolder = programFolder;
    DeleteFileA((bare + "pelmo.txt").c_str());
    RemoveDirectoryA(bare.c_str());
    // The editor now knows its last working text in that other folder only.
    // Played once more in the program folder, whose names are free again, so
    // that the working text that closing removes is this run's last.
    for (const char* name : {"pelmo.txt", "pelmo.wav", "pelmo.mld"}) DeleteFileA((folder + name).c_str());
    Menu(form, EditorWindow::CommandId(editor::Command::Play));

    std::string program = "?", line;
    const auto start = form.StartProgram;
    form.StartProgram = [&](const std::string& p, const std::string& l) {
        program = p;
        line = l;
    };
    Menu(form, EditorWindow::CommandId(editor::Command::Help));
    form.StartProgram = start;
    char system[MAX_PATH];
    const UINT n = GetSystemDirectoryA(system, MAX_PATH);
    CheckEq(program + "|" + line, std::string(system, n) + "\\notepad.exe|notepad.exe " + folder + "readme.txt",
            "help through the system's own notepad.exe");
}

void Closing(EditorWindow& form, const std::string& folder)
{
    // The working text of this run's F1, and what the converter made of it.
    const bool played = Exists(folder + "pelmo.txt");
    Write(folder + "pelmo.wav", "RIFF");
    Write(folder + "pelmo.mld", "melo");
    // Its player has ended: those two are what it made.
    form.Core.PlayersEnded();
    Write(folder + "keep.wav", "RIFF");
    const bool made = Exists(folder + "made.txt");  // saved and made by the launches
    SendMessageA(form.Handle, WM_CLOSE, 0, 0);
    Check(!IsWindow(form.Handle), "the window closes");
    for (const char* name : {"pelmo.txt", "pelmo.wav", "pelmo.mld"})
        Check(!played ? std::string(name) == "pelmo.txt" || Exists(folder + name) : !Exists(folder + name),
              std::string("closing deletes this run's ") + name);
    Check(Exists(folder + "keep.wav") && (!made || Exists(folder + "made.txt")), "closing deletes nothing else");
    for (const char* name : {"pelmo.wav", "pelmo.mld", "keep.wav"}) DeleteFileA((folder + name).c_str());
}

// Before unsaved text goes (closing, opening, a drop) the window asks;
// 保存する saves as Ctrl+S would, キャンセル keeps the text and the window.
// A name from the dialog that holds another file is replaced only after a
// question.
// A MIDI file of one track: C of the middle octave, 480 ticks (a quarter).
const std::string kOneNoteMidi(
    "MThd\0\0\0\x06\0\0\0\x01\x01\xE0"
    "MTrk\0\0\0\x0D\0\x90\x3C\x64\x83\x60\x80\x3C\x40\0\xFF\x2F\0",
    35);

// A MIDI file, through its menu item or dropped, becomes a new unsaved text
// after the question; Cancel keeps the old text and its file.
void MidiFiles(const std::string& folder, DialogAnswers& dialog, ErrorBoxes& errors)
{
    const std::string mine = folder + "mine.txt", tune = folder + "tune.mid";
    Write(mine, "o4 c");
    Write(tune, kOneNoteMidi);
    const editor::BoxText madeText =
        editor::DecodeText(editor::ReadMidiAsText(tune).text, u'\r', editor::TextEncoding::ShiftJis);
    const std::string made = editor::EncodeText(madeText.units, madeText.form);
    EditorWindow form(GetModuleHandleA(nullptr));
    dialog.Attach(form);
    errors.Attach(form);
    errors.texts.clear();
    Questions questions;
    questions.Attach(form);
    form.MidiDialog.Show = [&](OPENFILENAMEW& chosen) {
        lstrcpynW(chosen.lpstrFile, Wide(tune).c_str(), static_cast<int>(chosen.nMaxFile));
        return TRUE;
    };
    for (const bool drop : {false, true}) {
        const std::string what = drop ? "MIDI drop: " : "MIDI menu item: ";
        auto read = [&] {
            if (drop) {
                SendMessageA(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({tune})), 0);
            } else {
                Menu(form, EditorWindow::CommandId(editor::Command::ReadMidi));
            }
        };
        dialog.answers = {mine};
        questions.save = editor::Answer::DontSave;
        Menu(form, EditorWindow::CommandId(editor::Command::Open));
        SendMessageA(form.TextBox, EM_SETSEL, 4, 4);
        SendMessageA(form.TextBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("D"));
        questions.asked.clear();
        questions.save = editor::Answer::Cancel;
        read();
        CheckEq(questions.asked.size(), static_cast<std::size_t>(1), what + "one question");
        CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "o4 cD|" + mine, what + "Cancel keeps the text");
        questions.save = editor::Answer::DontSave;
        read();
        CheckEq(TextOf(form.TextBox), made, what + "the MIDI file's text");
        CheckEq(form.TextDialog.FileName, std::string(), what + "no file name");
        CheckEq(TextOf(form.Status->File), std::string("● 無題"), what + "a changed text never saved");
        CheckEq(errors.texts.size() ? errors.texts.back() : std::string(), std::string(), what + "no error box");
    }
    CheckEq(Read(tune), kOneNoteMidi, "the MIDI file is left as it was");
    DeleteFileA(mine.c_str());
    DeleteFileA(tune.c_str());
}

void UnsavedText(const std::string& folder, DialogAnswers& dialog, ErrorBoxes& errors)
{
    const std::string mine = folder + "mine.txt", other = folder + "other.txt";
    const char* const actions[] = {"close", "open", "drop", "session end"};
    for (const char* action : actions) {
        for (const editor::Answer answer : {editor::Answer::Save, editor::Answer::DontSave, editor::Answer::Cancel}) {
            const std::string what = std::string(action) + " " + std::to_string(static_cast<int>(answer)) + ": ";
            EditorWindow form(GetModuleHandleA(nullptr));
            dialog.Attach(form);
            errors.Attach(form);
            Questions questions;
            questions.Attach(form);
            Write(mine, "o4 c");
            Write(other, "o4 e");
            dialog.answers = {mine};
            Menu(form, EditorWindow::CommandId(editor::Command::Open));
            SendMessageA(form.TextBox, EM_SETSEL, 4, 4);
            SendMessageA(form.TextBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("D"));
            CheckEq(TextOf(form.Status->File), std::string("● mine.txt"), what + "the changed mark");
            questions.save = answer;
            if (std::string(action) == "close") SendMessageA(form.Handle, WM_CLOSE, 0, 0);
            if (std::string(action) == "open") {
                dialog.answers = {other};
                Menu(form, EditorWindow::CommandId(editor::Command::Open));
            }
            if (std::string(action) == "drop")
                SendMessageA(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({other})), 0);
            const bool session = std::string(action) == "session end";
            if (session)
                CheckEq(SendMessageA(form.Handle, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP) != 0,
                        answer != editor::Answer::Cancel, what + "the session may end");
            CheckEq(questions.asked.size(), static_cast<std::size_t>(1), what + "one question");
            CheckEq(Read(mine), std::string(answer == editor::Answer::Save ? "o4 cD" : "o4 c"), what + "saved or not");
            const bool closed = !IsWindow(form.Handle);
            CheckEq(closed, answer != editor::Answer::Cancel && std::string(action) == "close", what + "closed");
            if (!closed)
                CheckEq(TextOf(form.TextBox), std::string(answer == editor::Answer::Cancel || session ? "o4 cD" : "o4 e"),
                        what + "the text");
            questions.save = editor::Answer::DontSave;
        }
    }
    EditorWindow form(GetModuleHandleA(nullptr));
    dialog.Attach(form);
    errors.Attach(form);
    Questions questions;
    questions.Attach(form);
    dialog.answers = {mine};
    Menu(form, EditorWindow::CommandId(editor::Command::Open));
    for (const bool yes : {false, true}) {
        questions.replace = yes;
        questions.asked.clear();
        SetWindowTextA(form.TextBox, "o4 g");
        dialog.answers = {other};
        Menu(form, EditorWindow::CommandId(editor::Command::SaveAs));
        CheckEq(questions.asked.size() == 1 ? questions.asked[0] : std::string(),
                std::string("「other.txt」は既にあります。置き換えますか?"), "saving over another file asks");
        CheckEq(Read(other), std::string(yes ? "o4 g" : "o4 e"), "and replaces it only on yes");
        CheckEq(form.TextDialog.FileName, yes ? other : mine, "the current file follows");
        form.TextDialog.FileName = mine;
    }
    questions.asked.clear();
    PressKey(form, form.TextBox, 'S', true);
    Check(questions.asked.empty(), "Ctrl+S to the current file asks nothing");
    // A file that is no text is refused, the text kept.
    const std::size_t before = errors.texts.size();
    Write(other, std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    SendMessageA(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({other})), 0);
    CheckEq(errors.texts.size(), before + 1, "a dropped WAV file is refused");
    CheckEq(TextOf(form.TextBox) + "|" + form.TextDialog.FileName, "o4 g|" + mine, "the text and its file stay");
    // Alt and a letter type nothing; Esc with nothing playing does nothing.
    MSG alt{form.TextBox, WM_SYSCHAR, 'f', 1u << 29, 0, {}};
    Check(form.PreTranslateMessage(alt), "Alt+F reaches the menu, not the text");
    MSG escape{form.TextBox, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
    Check(form.PreTranslateMessage(escape), "Esc is the editor's");
    CheckEq(TextOf(form.TextBox), std::string("o4 g"), "no letter typed");
    // Full-width letters and digits: counted, made ASCII in one step that
    // Ctrl+Z takes back.
    SendMessageA(form.TextBox, EM_SETSEL, 0, -1);
    SendMessageA(form.TextBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("ｏ４　ｃｄｅ＝ｃ"));
    SendMessageA(form.TextBox, EM_EMPTYUNDOBUFFER, 0, 0);
    for (int i = 0; i < 30; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
    Check(TextOf(form.Status->Text).find("全角7字") != std::string::npos,
          "the status line counts the full-width characters: " + TextOf(form.Status->Text));
    Menu(form, EditorWindow::CommandId(editor::Command::HalfWidth));
    CheckEq(TextOf(form.TextBox), std::string("o4　cde=c"), "made ASCII, the full-width blank kept");
    SendMessageA(form.TextBox, EM_UNDO, 0, 0);
    CheckEq(TextOf(form.TextBox), std::string("ｏ４　ｃｄｅ＝ｃ"), "undone in one step");
    DeleteFileA(mine.c_str());
    DeleteFileA(other.c_str());
}

// The user's own pelmo.txt, pelmo.wav and pelmo.mld in the program folder
// survive a start and a close, and an open, an edit, F1 and a close: the
// working files go to the user's own folder.
void UsersFilesInTheProgramFolder(const std::string& folder, DialogAnswers& dialog)
{
    const char* const names[] = {"pelmo.txt", "pelmo.wav", "pelmo.mld"};
    for (const char* name : names) Write(folder + name, std::string("the user's ") + name);
    {
        EditorWindow form(GetModuleHandleA(nullptr));
        SendMessageA(form.Handle, WM_CLOSE, 0, 0);
    }
    std::string line;
    {
        EditorWindow form(GetModuleHandleA(nullptr));
        dialog.Attach(form);
        Questions questions;
        questions.Attach(form);
        form.StartProgram = [&](const std::string&, const std::string& l) { line = l; };
        form.StartPlayer = [&](const std::string&, const std::string& l) {
            line = l;
            return platform::ChannelReader();
        };
        dialog.answers = {folder + "pelmo.txt"};
        Menu(form, EditorWindow::CommandId(editor::Command::Open));
        SendMessageA(form.TextBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("cde"));
        PressKey(form, form.TextBox, VK_F1);
        SendMessageA(form.Handle, WM_CLOSE, 0, 0);
    }
    for (const char* name : names)
        CheckEq(Read(folder + name), std::string("the user's ") + name, std::string("the user's ") + name + " stays");
    Check(line.find(folder + "pelmo.txt") == std::string::npos && line.find("\\pelmo\\pelmo.txt") != std::string::npos,
          "F1 plays from the user's own folder: " + line);
    for (const char* name : names) DeleteFileA((folder + name).c_str());
}

// The first running process of that program file name, or 0.
DWORD ProcessNamed(const char* name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        if (lstrcmpiA(entry.szExeFile, name) == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

BOOL CALLBACK AddText(HWND child, LPARAM data)
{
    wchar_t wide[1024] = {};
    GetWindowTextW(child, wide, 1024);
    char text[2048] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    *reinterpret_cast<std::string*>(data) += std::string(text) + "\n";
    return TRUE;
}

// All the texts of a window's controls, in the system's code page.
std::string TextsIn(HWND window)
{
    std::string all;
    EnumChildWindows(window, AddText, reinterpret_cast<LPARAM>(&all));
    return all;
}

struct WindowSearch {
    DWORD process;
    const char* className;
    HWND found;
};

BOOL CALLBACK FindWindowOf(HWND window, LPARAM data)
{
    auto* s = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (owner == s->process && IsWindowVisible(window) && std::strcmp(name, s->className) == 0) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible top-level window of that class shown by process.
HWND WindowOf(DWORD process, const char* className)
{
    WindowSearch search{process, className, nullptr};
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A dialog box shown by process, as the system's error box is one.
HWND BoxOf(DWORD process)
{
    return WindowOf(process, "#32770");
}

BOOL CALLBACK FindButton(HWND child, LPARAM data)
{
    char name[16] = {};
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Button") != 0) return TRUE;
    *reinterpret_cast<HWND*>(data) = child;
    return FALSE;
}

// The text of a window's caption, in the system's code page.
std::string CaptionOf(HWND window)
{
    wchar_t wide[256] = {};
    GetWindowTextW(window, wide, 256);
    char text[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// Waits for the converter that the editor has just started.
DWORD StartedConverter()
{
    DWORD converter = 0;
    for (int i = 0; i < 500 && !converter; ++i, Sleep(20)) converter = ProcessNamed("pelmo.exe");
    return converter;
}

// F1 with the real converter beside the editor: the working text becomes
// pelmo.wav and pelmo.mld, which are played, or, with no audio device, the
// converter's own error box names pelmo.wav and the reason.  Save-and-make:
// the converter's window tells what it made, and its button closes it.
void RealConverter(EditorWindow& form, const std::string& folder, DialogAnswers& dialog)
{
    // The editor is a window program: it hands no standard handles on, and
    // the converter gets a console of its own, which nobody reads.  (This
    // program's own output keeps the handles the runtime took at its start.)
    for (DWORD handle : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) SetStdHandle(handle, nullptr);
    SetWindowTextA(form.TextBox, "m080 t024 cdefgab");
    // A fresh window gets the keyboard once the display has shown it.
    for (int i = 0; i < 500 && GetActiveWindow() != form.Handle; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
    SetFocus(form.TextBox);
    if (!PressKey(form, form.TextBox, VK_F1)) {
        std::printf("active %p focus %p form %p memo %p\n", static_cast<void*>(GetActiveWindow()),
                    static_cast<void*>(GetFocus()), static_cast<void*>(form.Handle), static_cast<void*>(form.TextBox));
        Check(false, "F1 is a shortcut");
    }
    const DWORD converter = StartedConverter();
    Check(converter != 0, "F1 starts pelmo.exe");
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, converter);
    HWND box = nullptr;
    bool ended = false;
    for (int i = 0; i < 3000 && !box && !ended; ++i) {
        ended = !process || WaitForSingleObject(process, 20) == WAIT_OBJECT_0;
        if (!ended) box = BoxOf(converter);
    }
    Check(Exists(folder + "pelmo.wav") && Exists(folder + "pelmo.mld"), "pelmo.wav and pelmo.mld are made");
    if (box) {
        Sleep(200);  // the box is complete
        const std::string texts = TextsIn(box);
        std::printf("the converter's error box: %s\n", texts.c_str());
        Check(CaptionOf(box) == "タイトル - PELMO", "the box has the title and the application title");
        Check(texts.find("音を出せません") != std::string::npos, "the box says that there is no sound");
        // The converter names the WAV file as the library does, lower-cased.
        std::string wav = folder + "pelmo.wav";
        CharLowerBuffA(wav.data(), static_cast<DWORD>(wav.size()));
        Check(texts.find(wav) != std::string::npos, "the box names pelmo.wav");
        PostMessageA(box, WM_CLOSE, 0, 0);
        ended = process && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
        Check(ended, "the converter ends when its box is closed");
    } else {
        Check(ended, "the converter plays and ends");
    }
    DWORD status = 999;
    if (process) GetExitCodeProcess(process, &status);
    Check(status == (box ? 1u : 0u), "the converter's exit status: " + std::to_string(status));
    if (process) CloseHandle(process);

    dialog.answers = {folder + "made.txt"};
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAndMake));
    const DWORD maker = StartedConverter();
    Check(maker != 0, "save-and-make starts pelmo.exe");
    process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, maker);
    HWND window = nullptr;
    std::string texts;
    for (int i = 0; i < 1500 && texts.find("作成しました") == std::string::npos; ++i, Sleep(20)) {
        window = WindowOf(maker, "PelmoConverterWindow");
        texts = window ? TextsIn(window) : "";
    }
    std::printf("the converter's window: %s\n", texts.c_str());
    Check(texts.find("作成しました") != std::string::npos, "the converter's window says that it made the files");
    Check(texts.find("made.wav") != std::string::npos && texts.find("made.mld") != std::string::npos,
          "and names them");
    Check(window && CaptionOf(window) == "タイトル - PELMO", "its caption holds the title");
    HWND button = nullptr;
    if (window) EnumChildWindows(window, FindButton, reinterpret_cast<LPARAM>(&button));
    Check(button && CaptionOf(button) == "閉じる", "its button closes it");
    if (button) SendMessageA(button, BM_CLICK, 0, 0);
    Check(process && WaitForSingleObject(process, 3000) == WAIT_OBJECT_0, "the converter ends at the click");
    status = 999;
    if (process) GetExitCodeProcess(process, &status);
    Check(status == 0, "the converter made the files: " + std::to_string(status));
    if (process) CloseHandle(process);

    // The window hears that its player has ended (as it would before a
    // click on its close box is handled): what the player made is this run's.
    for (int i = 0; i < 50; ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        Sleep(10);
    }
    SendMessageA(form.Handle, WM_CLOSE, 0, 0);
    for (const char* name : {"pelmo.txt", "pelmo.wav", "pelmo.mld"})
        Check(!Exists(folder + name), std::string("closing deletes ") + name);
}

// One editor window, driven through the tests below in their order, as a
// user goes from one thing to the next.
class OneWindow : public ::testing::Test {
protected:
    struct Session {
        EditorWindow form{GetModuleHandleA(nullptr)};
        DialogAnswers dialog;
        ErrorBoxes errors;
        Questions questions;
    };

    static void SetUpTestSuite()
    {
        DeleteFileA((OwnFolder() + "pelmo-args.txt").c_str());
        session = new Session;
        if (!session->form.Handle) return;
        session->form.Show(SW_SHOW);
        session->dialog.Attach(session->form);
        session->errors.Attach(session->form);
        session->questions.Attach(session->form);
    }

    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void SetUp() override { ASSERT_NE(session->form.Handle, nullptr) << "the window is created"; }

    static Session* session;
    EditorWindow& form = session->form;
    DialogAnswers& dialog = session->dialog;
    ErrorBoxes& errors = session->errors;
    const std::string folder = OwnFolder();
};

OneWindow::Session* OneWindow::session = nullptr;

TEST_F(OneWindow, WindowAndControls)
{
    WindowAndControls(form, folder);
}

TEST_F(OneWindow, TabOrder)
{
    TabOrder(form);
}

TEST_F(OneWindow, Buttons)
{
    Buttons(form);
}

TEST_F(OneWindow, StatusLine)
{
    StatusLine(form);
}

TEST_F(OneWindow, OpenAndSave)
{
    OpenAndSave(form, folder, dialog, errors);
}

TEST_F(OneWindow, Drops)
{
    Drops(form, folder, errors);
}

TEST_F(OneWindow, CommandLine)
{
    CommandLine(form, folder, errors);
}

TEST_F(OneWindow, Launches)
{
    if (winfiles::OneProcessOnly()) GTEST_SKIP() << "no second process can be started here";
    Launches(form, folder, dialog, errors);
}

TEST_F(OneWindow, Closing)
{
    Closing(form, folder);
}

// Windows of their own, one after the other, answered by one dialog and
// one set of error boxes.
DialogAnswers laterDialog;
ErrorBoxes laterErrors;

TEST(Windows, UnsavedText)
{
    UnsavedText(OwnFolder(), laterDialog, laterErrors);
}

TEST(Windows, MidiFiles)
{
    MidiFiles(OwnFolder(), laterDialog, laterErrors);
}

TEST(Windows, UsersFilesInTheProgramFolder)
{
    UsersFilesInTheProgramFolder(OwnFolder(), laterDialog);
}

// Save targets, as a table: names whose second byte is "\\" save under
// their own name; a read-only file and a name the converter refuses are
// refused with their reason, left as they were, and never become the file
// Ctrl+S writes.
TEST(Windows, SaveTargets)
{
    const std::string folder = OwnFolder() + "targets\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    EditorWindow form(GetModuleHandleA(nullptr));
    laterDialog.Attach(form);
    laterErrors.Attach(form);
    Questions questions;
    questions.Attach(form);
    const std::string mine = folder + "mine.txt";
    Write(mine, "o4 c");
    laterDialog.answers = {mine};
    Menu(form, EditorWindow::CommandId(editor::Command::Open));
    struct Case {
        const char* name;
        const char* before;  // the file's bytes before, none for no file
        bool readOnly;
        editor::Command command;
        bool saved;
    };
    const Case cases[] = {
        {"\x83\x5C.txt", nullptr, false, editor::Command::SaveAs, true},             // ソ
        {"\x95\x5C\x83\x5C.txt", "old", false, editor::Command::SaveAs, true},      // 表ソ
        {"ro.txt", "mine", true, editor::Command::SaveAs, false},
        {"ro2.txt", "mine", true, editor::Command::SaveAndMake, false},
        {"three.wav", "RIFF", false, editor::Command::SaveAndMake, false},
    };
    for (const Case& c : cases) {
        const std::string path = folder + c.name;
        if (c.before) Write(path, c.before);
        if (c.readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        laterErrors.texts.clear();
        SetWindowTextA(form.TextBox, "o5 e");
        laterDialog.answers = {path};
        Menu(form, EditorWindow::CommandId(c.command));
        CheckEq(Read(path), std::string(c.saved ? "o5 e" : c.before), std::string(c.name) + ": the file");
        CheckEq(laterErrors.texts.size(), static_cast<std::size_t>(c.saved ? 0 : 1), std::string(c.name) + ": errors");
        CheckEq(form.TextDialog.FileName, c.saved ? path : mine, std::string(c.name) + ": the current file");
        if (c.readOnly) {
            Check(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, std::string(c.name) + " stays read-only");
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Ctrl+S to a current file made read-only is refused too.
            form.TextDialog.FileName = path;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
            laterErrors.texts.clear();
            PressKey(form, form.TextBox, 'S', true);
            CheckEq(Read(path), std::string(c.before), std::string(c.name) + ": Ctrl+S");
            CheckEq(laterErrors.texts.size(), static_cast<std::size_t>(1), std::string(c.name) + ": Ctrl+S refused");
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            form.TextDialog.FileName = mine;
        }
        if (c.saved) form.TextDialog.FileName = mine;
        DeleteFileA(path.c_str());
    }
}

TEST(RealConverter, F1MakesAndPlaysPelmoWav)
{
    if (winfiles::OneProcessOnly()) GTEST_SKIP() << "no converter can be started here";
    EditorWindow form(GetModuleHandleA(nullptr));
    ASSERT_NE(form.Handle, nullptr) << "the window is created";
    form.Show(SW_SHOW);
    DialogAnswers dialog;
    dialog.Attach(form);
    ErrorBoxes errors;
    errors.Attach(form);
    Questions questions;
    questions.Attach(form);
    RealConverter(form, OwnFolder(), dialog);
}

// The window on a system of another language (its ANSI code page holds no
// Japanese): run with --gtest_filter=WideWindow.* under an English locale.
class WideWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(form.Handle, nullptr) << "the window is created";
        form.Show(SW_SHOW);
        dialog.Attach(form);
        errors.Attach(form);
        questions.Attach(form);
    }

    std::wstring BoxText() const { return wide(form.TextBox); }
    void ShowInBox(const wchar_t* text)
    {
        SetWindowTextW(form.TextBox, text);
        form.Reading->Refresh();
    }
    // The box's character format at one unit.
    CHARFORMAT2W FormatAt(LONG unit) const
    {
        CHARRANGE one{unit, unit + 1};
        SendMessageW(form.TextBox, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        SendMessageW(form.TextBox, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return format;
    }
    static std::wstring wide(HWND window)
    {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    EditorWindow form{GetModuleHandleW(nullptr)};
    DialogAnswers dialog;
    ErrorBoxes errors;
    Questions questions;
    const std::string folder = OwnFolder();
};

COLORREF ColorOf(std::uint32_t rgb)
{
    return RGB(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
}

TEST_F(WideWindow, TheWindowsTextsAreJapaneseOnAnySystem)
{
    EXPECT_NE(GetACP(), 932u) << "run under a system of another language";
    auto menuText = [](HMENU menu, UINT position) {
        wchar_t text[80] = {};
        GetMenuStringW(menu, position, text, 80, MF_BYPOSITION);
        return std::wstring(text);
    };
    EXPECT_EQ(wide(form.Handle), L"PELMO(Version1.1)");
    EXPECT_EQ(menuText(GetMenu(form.Handle), 0), L"ファイル");
    EXPECT_EQ(menuText(form.FileMenu, 5), L"保存＋MLD作成＋WAV作成");
    EXPECT_EQ(wide(form.Control(editor::Control::NoteF)), L"ファ");
    EXPECT_EQ(wide(form.Control(editor::Control::Title)), L"タイトル");
    wchar_t item[8] = {};
    SendMessageW(form.Control(editor::Control::TempoBox), CB_GETLBTEXT, 41, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, L"042");
    wchar_t tip[80] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.hwnd = form.Handle;
    tool.uId = reinterpret_cast<UINT_PTR>(form.Control(editor::Control::TempoButton));
    tool.lpszText = tip;
    SendMessageW(form.Hints, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
    EXPECT_STREQ(tip, L"曲の速さ");
    ShowInBox(L"cde ドレミ");
    EXPECT_NE(wide(form.Status->Text).find(L"音符3"), std::wstring::npos) << Narrow(wide(form.Status->Text));

    std::wstring filter;
    form.TextDialog.Show = [&](OPENFILENAMEW& shown) {
        std::size_t n = 0;
        while (shown.lpstrFilter[n] || shown.lpstrFilter[n + 1]) ++n;
        filter.assign(shown.lpstrFilter, n + 2);
        return FALSE;
    };
    Menu(form, EditorWindow::CommandId(editor::Command::Open));
    const wchar_t shown[] = L"変換元ファイル(*.txt)\0*.txt\0すべてのファイル\0*.*\0";
    EXPECT_EQ(filter, std::wstring(shown, std::size(shown)));
}

// The file's bytes come back exactly, whatever they hold: Japanese, a
// character whose second byte is "\", bytes that are no character.
TEST_F(WideWindow, AShiftJisFileIsSavedAsItsBytes)
{
    const std::string bytes = "t050 \x83\x68\x83\x8C\x83\x7E\r\n\x82\x83 \x83\x5C\x81\x7B\xFD\x80" "c";
    const std::string source = folder + "sjis.txt", copy = folder + "sjis-copy.txt";
    Write(source, bytes);
    SendMessageW(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({source})), 0);
    // 0xFD is no character of the code page, 0x80 the system's U+0080.
    EXPECT_EQ(BoxText(), L"t050 ドレミ\r\nｃ ソ＋\xF7FD\x0080" "c");
    dialog.answers = {copy};
    Menu(form, EditorWindow::CommandId(editor::Command::SaveAs));
    EXPECT_EQ(Read(copy), bytes);
    EXPECT_TRUE(errors.texts.empty());
    DeleteFileA(source.c_str());
    DeleteFileA(copy.c_str());
}

// Each text of the table opened and saved with Ctrl+S, no edit between:
// the same bytes.  An edit changes only its own characters.
TEST_F(WideWindow, ASaveWithNoEditWritesTheSameBytes)
{
    const std::string path = folder + "kept.txt";
    for (const auto& c : textcases::kSavedCases) {
        Write(path, c.bytes);
        SendMessageW(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({path})), 0);
        Check(PressKey(form, form.TextBox, 'S', true), "Ctrl+S is a shortcut");
        CheckEq(Read(path), c.saved, c.what);
    }
    Write(path, "o4 \xE3\x83\x86" "cde\r\n\x82");
    SendMessageW(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({path})), 0);
    SendMessageW(form.TextBox, EM_SETSEL, 4, 4);
    SendMessageW(form.TextBox, WM_CHAR, L'd', 1);
    Check(PressKey(form, form.TextBox, 'S', true), "Ctrl+S is a shortcut");
    CheckEq(Read(path), std::string("o4 \xE3\x83\x86" "dcde\r\n\x82"), "one letter typed into UTF-8");
    EXPECT_TRUE(errors.texts.empty()) << (errors.texts.empty() ? "" : errors.texts[0]);
    DeleteFileA(path.c_str());
}

// A file whose name this system's code page cannot hold is refused with its
// reason, dropped, named on the command line or chosen in the dialog, and
// never opened or saved under its short name: the text, the current file and
// the file stay as they were.
TEST_F(WideWindow, ANameTheCodePageCannotHoldIsRefused)
{
    const std::wstring name = Wide(folder) + L"曲.txt";
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "o4 cde", 6, &written, nullptr);
    CloseHandle(file);
    const std::string mine = folder + "mine.txt";
    Write(mine, "o5 fga");
    SendMessageW(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({mine})), 0);

    // A drop of wide names, as the shell hands it over.
    const std::size_t size = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(header + 1, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    const std::function<void()> ways[] = {
        [&] { SendMessageW(form.Handle, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0); },
        [&] { form.OpenCommandLine(std::vector<std::wstring>{L"pelmo_gui.exe", name}); },
        [&] {
            form.TextDialog.Show = [&](OPENFILENAMEW& d) {
                lstrcpynW(d.lpstrFile, name.c_str(), static_cast<int>(d.nMaxFile));
                return TRUE;
            };
            Menu(form, EditorWindow::CommandId(editor::Command::Open));
        },
        [&] { Menu(form, EditorWindow::CommandId(editor::Command::SaveAs)); },
        [&] { Menu(form, EditorWindow::CommandId(editor::Command::SaveAndMake)); },
    };
    for (const auto& way : ways) {
        errors.texts.clear();
        way();
        ASSERT_EQ(errors.texts.size(), 1u);
        EXPECT_NE(errors.texts[0].find("ANSI"), std::string::npos) << errors.texts[0];
        EXPECT_EQ(BoxText(), L"o5 fga");
        EXPECT_EQ(form.TextDialog.FileName, mine);
    }
    file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char back[16] = {};
    DWORD got = 0;
    ReadFile(file, back, sizeof back, &got, nullptr);
    CloseHandle(file);
    EXPECT_EQ(std::string(back, got), "o4 cde");
    DeleteFileW(name.c_str());
    DeleteFileA(mine.c_str());
}

// The reading view in the rich edit box: the core's colours and marks, the
// lit notes over them, none of it in the undo record or moving the caret.
TEST_F(WideWindow, TheBoxShowsTheReadingView)
{
    ShowInBox(L"cde Mabc ｃ");
    SendMessageW(form.TextBox, EM_EMPTYUNDOBUFFER, 0, 0);
    form.Reading->Refresh();
    struct Case {
        LONG unit;
        std::optional<editor::Colour> colour;
        std::optional<editor::Mark> mark;
    };
    const Case cases[] = {
        {0, editor::Colour::Note, std::nullopt},
        {2, editor::Colour::Note, std::nullopt},
        {3, std::nullopt, std::nullopt},  // a blank in the box's own colour
        {4, editor::Colour::Tempo, editor::Mark::Adjusted},
        {7, editor::Colour::Note, editor::Mark::Adjusted},
        {9, editor::Colour::Ignored, editor::Mark::FullWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        const CHARFORMAT2W format = FormatAt(c.unit);
        if (c.colour) {
            EXPECT_FALSE(format.dwEffects & CFE_AUTOCOLOR);
            EXPECT_EQ(format.crTextColor, ColorOf(editor::ColourRgb(*c.colour)));
        } else {
            EXPECT_TRUE(format.dwEffects & CFE_AUTOCOLOR);
        }
        if (c.mark) {
            EXPECT_FALSE(format.dwEffects & CFE_AUTOBACKCOLOR);
            EXPECT_EQ(format.crBackColor, ColorOf(editor::MarkRgb(*c.mark)));
        } else {
            EXPECT_TRUE(format.dwEffects & CFE_AUTOBACKCOLOR);
        }
    }

    CHARRANGE selection{5, 7};
    SendMessageW(form.TextBox, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    form.ShowLitNotes({{1, 2}, {4, 6}});
    CHARRANGE after{};
    SendMessageW(form.TextBox, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(std::make_pair(after.cpMin, after.cpMax), std::make_pair(5L, 7L)) << "the selection stays";
    EXPECT_FALSE(SendMessageW(form.TextBox, EM_CANUNDO, 0, 0)) << "looks are not undone";
    EXPECT_EQ(FormatAt(1).crBackColor, ColorOf(editor::kLitRgb));
    EXPECT_EQ(FormatAt(1).crTextColor, ColorOf(editor::ColourRgb(editor::Colour::Note)));
    EXPECT_EQ(FormatAt(5).crBackColor, ColorOf(editor::kLitRgb));
    EXPECT_EQ(FormatAt(6).crBackColor, ColorOf(editor::MarkRgb(editor::Mark::Adjusted)));
    form.ShowLitNotes({{2, 3}});
    EXPECT_TRUE(FormatAt(1).dwEffects & CFE_AUTOBACKCOLOR) << "the notes lit before go out";
    EXPECT_EQ(FormatAt(5).crBackColor, ColorOf(editor::MarkRgb(editor::Mark::Adjusted)));
    EXPECT_EQ(FormatAt(2).crBackColor, ColorOf(editor::kLitRgb));
    form.ShowLitNotes({});
    EXPECT_TRUE(FormatAt(2).dwEffects & CFE_AUTOBACKCOLOR);

    // The tool tip of the character under the pointer.
    POINTL place{};
    SendMessageW(form.TextBox, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&place), 5);
    SendMessageW(form.TextBox, WM_MOUSEMOVE, 0, MAKELPARAM(place.x + 2, place.y + 2));
    wchar_t tip[400] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V1_SIZE;
    tool.hwnd = form.Handle;
    tool.uId = reinterpret_cast<UINT_PTR>(form.TextBox);
    tool.lpszText = tip;
    SendMessageW(form.Hints, TTM_GETTEXTW, 400, reinterpret_cast<LPARAM>(&tool));
    EXPECT_NE(std::wstring(tip), L"") << "a marked character tells why";
}

// Pasting takes plain text only; the full-width conversion is one step of
// undo; every change is told as its place and size in units; the caret goes
// where a player asks.
TEST_F(WideWindow, EditsOfTheBox)
{
    ASSERT_TRUE(OpenClipboard(form.Handle));
    EmptyClipboard();
    auto put = [](UINT format, const void* data, std::size_t size) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(memory), data, size);
        GlobalUnlock(memory);
        SetClipboardData(format, memory);
    };
    const char rtf[] = "{\\rtf1 {\\b rich}}";
    put(RegisterClipboardFormatW(L"Rich Text Format"), rtf, sizeof rtf);
    put(CF_UNICODETEXT, L"plain", sizeof L"plain");
    CloseClipboard();
    ShowInBox(L"");
    SendMessageW(form.TextBox, WM_PASTE, 0, 0);
    EXPECT_EQ(BoxText(), L"plain");
    EXPECT_FALSE(FormatAt(0).dwEffects & CFE_BOLD);

    ShowInBox(L"ｃｄ e");
    SendMessageW(form.TextBox, EM_EMPTYUNDOBUFFER, 0, 0);
    Menu(form, EditorWindow::CommandId(editor::Command::HalfWidth));
    EXPECT_EQ(BoxText(), L"cd e");
    SendMessageW(form.TextBox, EM_UNDO, 0, 0);
    EXPECT_EQ(BoxText(), L"ｃｄ e");

    std::vector<std::vector<std::size_t>> told;
    form.OnTextEdited = [&](std::size_t position, std::size_t removed, std::size_t added) {
        told.push_back({position, removed, added});
    };
    ShowInBox(L"ab\r\ncd");
    told.clear();
    SendMessageW(form.TextBox, EM_SETSEL, 1, 4);
    SendMessageW(form.TextBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"XYZW"));
    SendMessageW(form.TextBox, WM_CHAR, L'ド', 1);
    EXPECT_EQ(BoxText(), L"aXYZWドd");
    EXPECT_EQ(told, (std::vector<std::vector<std::size_t>>{{1, 3, 4}, {5, 0, 1}}));
    form.OnTextEdited = nullptr;

    form.PutCaretAt(2);
    CHARRANGE caret{};
    SendMessageW(form.TextBox, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    EXPECT_EQ(std::make_pair(caret.cpMin, caret.cpMax), std::make_pair(2L, 2L));
    EXPECT_EQ(GetFocus(), form.TextBox);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    // The wide window's tests run on any system; the others need Japanese.
    if (GetACP() != 932 && ::testing::GTEST_FLAG(filter) != "WideWindow.*") {
        std::printf("the system's ANSI code page is %u; this test needs 932 (Japanese)\n", GetACP());
        return 2;
    }
    return RUN_ALL_TESTS();
}
