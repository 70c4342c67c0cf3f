// The editor's window on Windows.
//
// Texts.  The window is a wide window: every text reaches the system through
// the W-functions (SetWindowTextW, AppendMenuW, GetOpenFileNameW,
// MessageBoxW, DragQueryFileW) as UTF-16, so that it reads the same on a
// Windows of any language.  The program's own texts are Shift-JIS (code page
// 932): this source is UTF-8 and the build turns its narrow string literals
// into code page 932 bytes (-fexec-charset=CP932), as it does the core's; they
// are converted once, by that code page, where they are handed to the system
// (wide_win32.h).  The text box holds the text's bytes decoded from
// Shift-JIS, and saving writes exactly those bytes back (textbytes.h).
// Paths stay in the system's ANSI code page, as the program opens files.
#include "editor/win32/editor_window_win32.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "editor/core/launch.h"
#include "editor/core/textbytes.h"
#include "editor/core/textview.h"
#include "editor/win32/wide_win32.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/session.h"

namespace {

constexpr const wchar_t* kClassName = L"PelmoEditorWindow";
constexpr int kClientWidth = editor::kClientWidth;
// The designed client area, and the status line under it.
constexpr int kClientHeight = editor::kClientHeight + editor::kStatusHeight;
// The identifiers of the controls and of the menu's items follow the core's
// tables.
constexpr WORD kFirstControlId = 101;
constexpr WORD kFirstCommandId = 201;

// "変換元ファイル(*.txt)|*.txt|すべてのファイル|*.*" with each bar a zero byte;
// the literal's own closing zero ends the list.
constexpr char kFilter[] = "変換元ファイル(*.txt)\0*.txt\0すべてのファイル\0*.*\0";
constexpr char kMidiFilter[] = "MIDIファイル(*.mid;*.midi)\0*.mid;*.midi\0すべてのファイル\0*.*\0";

int CALLBACK FoundFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FontExists(const std::wstring& face)
{
    LOGFONTW wanted{};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The Mincho face of Japanese Windows; where it is missing (Wine), the usual
// free Mincho faces.
HFONT MinchoFont(int pixelHeight)
{
    static const char* const faces[] = {"ＭＳ 明朝", "MS Mincho", "IPAMincho", "IPA明朝"};
    std::wstring face = wide::FromProgram(faces[0]);
    for (const char* candidate : faces) {
        if (FontExists(wide::FromProgram(candidate))) {
            face = wide::FromProgram(candidate);
            break;
        }
    }
    // A negative height asks for that character height in pixels.
    return CreateFontW(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, face.c_str());
}

// A text the user typed into a control, as the program's texts are.
std::string TextOf(HWND control)
{
    return wide::ToProgram(wide::TextOf(control));
}

// A dialog's filter: zero-ended pairs, one more zero at the end.
std::wstring WideFilter(const char* filter)
{
    std::wstring out;
    for (const char* part = filter; *part; part += std::strlen(part) + 1) out += wide::FromProgram(part) + L'\0';
    return out;
}

std::string ModuleFileName()
{
    std::string name(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n < name.size()) {
            name.resize(n);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

// Releases a drop to the system however its handling ends.
class DropRelease {
public:
    explicit DropRelease(HDROP drop) : drop_(drop) {}
    ~DropRelease() { DragFinish(drop_); }
    DropRelease(const DropRelease&) = delete;
    DropRelease& operator=(const DropRelease&) = delete;

private:
    HDROP drop_;
};

// The labels that the next message box's buttons take, and the hook that
// gives them.
thread_local std::vector<std::wstring> pendingLabels;
thread_local HHOOK labelHook = nullptr;

LRESULT CALLBACK LabelButtons(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && labelHook) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        // Yes, No, Cancel; a two-button box answers Yes and No.
        const int ids[] = {IDYES, IDNO, IDCANCEL};
        for (std::size_t i = 0; i < pendingLabels.size() && i < 3; ++i) SetDlgItemTextW(box, ids[i], pendingLabels[i].c_str());
        UnhookWindowsHookEx(labelHook);
        labelHook = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A message box whose buttons read labels, in the order of the style's
// buttons.
int LabelledBox(HWND owner, const std::string& text, UINT style, std::vector<const char*> labels)
{
    pendingLabels.clear();
    for (const char* label : labels) pendingLabels.push_back(wide::FromProgram(label));
    labelHook = SetWindowsHookExW(WH_CBT, LabelButtons, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxW(owner, wide::FromProgram(text).c_str(), wide::FromProgram(EditorWindow::kCaption).c_str(), style);
    if (labelHook) UnhookWindowsHookEx(labelHook);
    labelHook = nullptr;
    return answer;
}

}  // namespace

bool FileDialog::Execute(HWND owner)
{
    // Room for a long path; the dialog says when a chosen one is longer.
    std::wstring file = wide::FromPath(FileName);
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
    const std::wstring filter = WideFilter(Filter ? Filter : kFilter);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = FilterIndex;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    // The read-only box is hidden and the dialog can be resized.  No default
    // extension is added to a typed name, neither the file nor its folder
    // must exist, and nothing asks before an existing file is replaced.  The
    // program's current folder stays as it was, so that a folder browsed to
    // never becomes a place programs are searched in.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    Unheld.clear();
    if (!Show(dialog)) return false;
    FilterIndex = dialog.nFilterIndex;
    const std::wstring chosen = file.c_str();
    const std::optional<std::string> path = wide::ToPath(chosen);
    if (!path) {
        Unheld = chosen;
        return false;
    }
    FileName = *path;
    return true;
}

EditorWindow::EditorWindow(HINSTANCE instance)
{
    MidiDialog.Filter = kMidiFilter;
    ErrorBox = [](HWND owner, const char* text, const char* caption, UINT style) {
        return MessageBoxW(owner, wide::FromProgram(text).c_str(), wide::FromProgram(caption).c_str(), style);
    };
    StartProgram = [](const std::string& program, const std::string& commandLine) {
        platform::StartCommandLine(program, commandLine);
    };
    AskSave = [this](const std::string& question) {
        const int answer = LabelledBox(Handle, question, MB_YESNOCANCEL | MB_ICONWARNING,
                                       {editor::kSaveButton, editor::kDontSaveButton, editor::kCancelButton});
        return answer == IDYES ? editor::Answer::Save : answer == IDNO ? editor::Answer::DontSave : editor::Answer::Cancel;
    };
    AskReplace = [this](const std::string& question) {
        return LabelledBox(Handle, question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
                           {editor::kReplaceButton, editor::kCancelButton}) == IDYES;
    };

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    HICON icon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 32, 32, 0));
    smallIcon_ = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 16, 16, 0));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon_;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly when a second form registers again

    BuildMenu();
    // A single border that cannot be resized; system menu and minimise only.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, TRUE, 0);
    CreateWindowExW(0, kClassName, wide::FromProgram(kCaption).c_str(), style, editor::kWindowLeft, editor::kWindowTop, frame.right - frame.left, frame.bottom - frame.top,
                    nullptr, MenuBar, instance, this);
    if (!Handle) return;
    // The menu bar may be taller than the system's estimate: the client area
    // keeps its designed size.
    RECT client;
    GetClientRect(Handle, &client);
    const int dx = kClientWidth - (client.right - client.left);
    const int dy = kClientHeight - (client.bottom - client.top);
    if (dx || dy) {
        SetWindowPos(Handle, nullptr, 0, 0, frame.right - frame.left + dx, frame.bottom - frame.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    windowFont_ = MinchoFont(editor::kWindowFontHeight);
    textFont_ = MinchoFont(editor::kTextFontHeight);
    BuildControls();
    Setup();
    Core.ShowFile();
}

EditorWindow::~EditorWindow()
{
    if (Handle && IsWindow(Handle)) {
        SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
        DestroyWindow(Handle);
    }
    if (Hints && IsWindow(Hints)) DestroyWindow(Hints);
    if (Shortcuts) DestroyAcceleratorTable(Shortcuts);
    if (windowFont_) DeleteObject(windowFont_);
    if (textFont_) DeleteObject(textFont_);
}

WORD EditorWindow::ControlId(editor::Control control)
{
    for (std::size_t i = 0; i < editor::kControlCount; ++i)
        if (editor::kControls[i].control == control) return static_cast<WORD>(kFirstControlId + i);
    return 0;
}

WORD EditorWindow::CommandId(editor::Command command)
{
    for (std::size_t i = 0; i < editor::kCommandCount; ++i)
        if (editor::kCommands[i].command == command) return static_cast<WORD>(kFirstCommandId + i);
    return 0;
}

HWND EditorWindow::Control(editor::Control control) const
{
    for (std::size_t i = 0; i < editor::kControlCount; ++i)
        if (editor::kControls[i].control == control) return controls_[i];
    return nullptr;
}

void EditorWindow::BuildMenu()
{
    MenuBar = CreateMenu();
    FileMenu = CreatePopupMenu();
    AppendMenuW(MenuBar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(FileMenu),
                wide::FromProgram(editor::kFileMenuCaption).c_str());
    std::vector<ACCEL> keys;
    for (const editor::CommandEntry& entry : editor::kCommands) {
        const WORD id = CommandId(entry.command);
        if (entry.onMenuBar) {
            AppendMenuW(MenuBar, MF_STRING, id, wide::FromProgram(entry.caption).c_str());
            continue;
        }
        if (entry.separatorBefore) AppendMenuW(FileMenu, MF_SEPARATOR, 0, nullptr);
        std::string caption = entry.caption;
        if (entry.key != editor::Key::None) caption += std::string("\t") + editor::KeyName(entry.key);
        AppendMenuW(FileMenu, MF_STRING, id, wide::FromProgram(caption).c_str());
        switch (entry.key) {
        case editor::Key::CtrlS: keys.push_back({FVIRTKEY | FCONTROL, 'S', id}); break;
        case editor::Key::F1: keys.push_back({FVIRTKEY, VK_F1, id}); break;
        case editor::Key::ShiftF1: keys.push_back({FVIRTKEY | FSHIFT, VK_F1, id}); break;
        case editor::Key::None: break;
        }
    }
    Shortcuts = CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

namespace {

// A drop-down box is 21 pixels high when closed; its list shows eight
// items of 13 pixels.
constexpr int kListItemHeight = 13;
constexpr int kListItems = 8;

void FitClosedHeight(HWND box, int closedHeight)
{
    SendMessageW(box, CB_SETITEMHEIGHT, 0, kListItemHeight);
    // The closed box's height follows its selection field; systems differ
    // in what they add to the field's height, so the field is set, the
    // box measured, and the field set once more if need be.
    auto height = [box] {
        RECT r;
        GetWindowRect(box, &r);
        return static_cast<int>(r.bottom - r.top);
    };
    int field = static_cast<int>(SendMessageW(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    for (int attempt = 0; attempt < 2 && field > 0 && height() != closedHeight; ++attempt) {
        field += closedHeight - height();
        SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    }
}

}  // namespace

void EditorWindow::BuildControls()
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Handle, GWLP_HINSTANCE));
    Hints = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle, nullptr, instance, nullptr);

    // Created in Tab order.
    for (std::size_t i = 0; i < editor::kControlCount; ++i) {
        const editor::ControlEntry& entry = editor::kControls[i];
        const auto id = static_cast<WORD>(kFirstControlId + i);
        controls_[i] = entry.kind == editor::ControlKind::TextBox ? BuildTextBox(id, entry.place)
                                                                  : BuildControl(id, entry, instance);
    }

    Status = std::make_unique<StatusLineView>(Handle, windowFont_);
    Reading = std::make_unique<ReadingView>(Handle, TextBox, Hints, *Status);
    Reading->OnEdited = [this](std::size_t position, std::size_t removed, std::size_t added) {
        if (OnTextEdited) OnTextEdited(position, removed, added);
    };
    for (std::size_t i = 0; i < editor::kControlCount; ++i)
        if (editor::kControls[i].hint) AddHint(controls_[i], editor::kControls[i].hint);
}

HWND EditorWindow::BuildTextBox(WORD id, const editor::Place& at)
{
    TextBox = CreateRichTextBox(Handle, id, RECT{at.left, at.top, at.left + at.width, at.top + at.height}, textFont_);
    return TextBox;
}

HWND EditorWindow::BuildControl(WORD id, const editor::ControlEntry& entry, HINSTANCE instance)
{
    const editor::Place& at = entry.place;
    DWORD exStyle = 0;
    const wchar_t* className = L"BUTTON";
    DWORD style = BS_PUSHBUTTON;
    int height = at.height;
    const bool box = entry.kind == editor::ControlKind::NumberBox;
    if (box) {
        className = L"COMBOBOX";
        style = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
        height = at.height + kListItems * kListItemHeight + 2;
    } else if (entry.kind == editor::ControlKind::Field) {
        exStyle = WS_EX_CLIENTEDGE;
        className = L"EDIT";
        style = ES_AUTOHSCROLL;
    }
    const std::wstring text = wide::FromProgram(entry.text);
    HWND control = CreateWindowExW(exStyle, className, box ? nullptr : text.c_str(),
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, at.left, at.top, at.width, height, Handle,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), instance, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
    if (box) {
        if (entry.hundredItems) {
            for (int n = 1; n <= 100; ++n) {
                wchar_t item[4];
                wsprintfW(item, L"%03d", n);
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            }
        }
        FitClosedHeight(control, at.height);
        SetWindowTextW(control, text.c_str());
    }
    return control;
}

void EditorWindow::AddHint(HWND control, const char* hint)
{
    std::wstring text = wide::FromProgram(hint);
    auto add = [&](HWND tool) {
        TTTOOLINFOW info{};
        info.cbSize = TTTOOLINFOW_V1_SIZE;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = Handle;
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = text.data();
        SendMessageW(Hints, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    };
    add(control);
    // The pointer over a drop-down box rests on its edit field.
    if (HWND field = GetWindow(control, GW_CHILD)) add(field);
}

std::vector<HWND> EditorWindow::TabOrder() const
{
    return {controls_.begin(), controls_.end()};
}

void EditorWindow::Show(int showCommand)
{
    SendMessageW(Handle, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    ShowWindow(Handle, showCommand);
    UpdateWindow(Handle);
    SetFocus(TextBox);
    lastFocus_ = TextBox;
}

bool EditorWindow::PreTranslateMessage(MSG& message)
{
    if (!Handle || (message.hwnd != Handle && !IsChild(Handle, message.hwnd))) return false;
    if (TranslateAcceleratorW(Handle, Shortcuts, &message)) return true;
    if (message.hwnd == TextBox) {
        // Esc stops the playing this editor started.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
            Core.StopPlaying();
            return true;
        }
        // Alt and a letter belong to the menu: the window has them, never the text.
        const bool alt = message.message == WM_SYSCHAR || (message.message == WM_CHAR && GetKeyState(VK_MENU) < 0);
        if ((message.message == WM_SYSCHAR || message.message == WM_CHAR) &&
            !editor::TypesIntoText(alt, GetKeyState(VK_CONTROL) < 0)) {
            if (message.message == WM_SYSCHAR) SendMessageW(Handle, WM_SYSCHAR, message.wParam, message.lParam);
            return true;
        }
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
        MoveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    return false;
}

void EditorWindow::MoveFocus(bool backwards)
{
    const auto order = TabOrder();
    const HWND focus = GetFocus();
    int at = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        if (order[i] == focus || IsChild(order[i], focus)) at = i;
    const int n = static_cast<int>(order.size());
    const int next = at < 0 ? 0 : (at + (backwards ? n - 1 : 1)) % n;
    SetFocus(order[next]);  // a drop-down box selects its text itself
    if (order[next] == Control(editor::Control::Title) || order[next] == Control(editor::Control::Author)) SendMessageW(order[next], EM_SETSEL, 0, -1);
}

LRESULT CALLBACK EditorWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<EditorWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->Handle = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT EditorWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Players && Players->Handle(message)) return 0;
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DROPFILES:
        OpenDroppedFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_TIMER:
        if (Reading && Reading->Timer(wParam)) return 0;
        return DefWindowProcW(Handle, message, wParam, lParam);
    case WM_ACTIVATE:
        // The focused control is kept while another window is active.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(Handle, focus)) lastFocus_ = focus;
        } else {
            SetFocus(lastFocus_ ? lastFocus_ : TextBox);
        }
        return 0;
    case WM_SETFOCUS:
        SetFocus(lastFocus_ ? lastFocus_ : TextBox);
        return 0;
    case WM_CHANGEUISTATE:
        // The focus frame shows always, also after a click: a note button
        // keeps the focus, and the user must see where the keys go.
        if (HIWORD(wParam) & UISF_HIDEFOCUS)
            return DefWindowProcW(Handle, message, MAKEWPARAM(UIS_CLEAR, HIWORD(wParam)), lParam);
        return DefWindowProcW(Handle, message, wParam, lParam);
    case WM_CLOSE:
        if (!Core.MayClose()) return 0;
        Core.Closing();
        DestroyWindow(Handle);
        return 0;
    case WM_QUERYENDSESSION:
        // The session's end asks about unsaved text as closing does; the
        // answer Cancel keeps the session going.
        return Core.MayClose() ? TRUE : FALSE;
    case WM_ENDSESSION:
        // The program ends with the session, without a WM_CLOSE.
        if (wParam) Core.Closing();
        return 0;
    case WM_DESTROY:
        // Closing the main window ends the program.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(Handle, message, wParam, lParam);
    }
}

void EditorWindow::OnCommand(WORD id, WORD code)
{
    if (id >= kFirstControlId && id < kFirstControlId + editor::kControlCount) {
        const editor::ControlEntry& entry = editor::kControls[id - kFirstControlId];
        if (entry.kind == editor::ControlKind::Button && code == BN_CLICKED) Core.Press(entry.control);
        if (entry.kind == editor::ControlKind::TextBox && code == EN_CHANGE && Reading) {
            Reading->TextChanged();
            changed_ = true;
            Core.ShowFile();
        }
        return;
    }
    if (id >= kFirstCommandId && id < kFirstCommandId + editor::kCommandCount)
        Run(editor::kCommands[id - kFirstCommandId].command);
}

namespace {

// Follows the players that window starts: the lit notes and the caret go
// to its text box, play-from to its core, and every change of the box's
// text to the players.
std::unique_ptr<PlayerLinksWin32> FollowPlayersOf(EditorWindow& window)
{
    editor::PlayerRequests requests;
    requests.light = [&window](const std::vector<editor::UnitRange>& notes) { window.ShowLitNotes(notes); };
    requests.caret = [&window](std::size_t unit) { window.PutCaretAt(unit); };
    // As Shift+F1 with the caret there; the window stays where it is.
    requests.playFrom = [&window](std::size_t unit) {
        CHARRANGE at{};
        at.cpMin = at.cpMax = static_cast<LONG>(std::min<std::size_t>(unit, 0x7FFFFFFF));
        SendMessageW(window.TextBox, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
        SendMessageW(window.TextBox, EM_SCROLLCARET, 0, 0);
        window.Run(editor::Command::PlayFromCaret);
    };
    requests.ended = [&window] { window.Core.PlayersEnded(); };
    auto links = std::make_unique<PlayerLinksWin32>(window.Handle, std::move(requests));
    window.OnTextEdited = [links = links.get()](std::size_t position, std::size_t removed, std::size_t added) {
        links->Edited(position, removed, added);
    };
    return links;
}

}  // namespace

void EditorWindow::Setup()
{
    DragAcceptFiles(Handle, TRUE);
    // The folder of the running program file as the system names its module
    // (not the command line's first word), with one backslash appended.
    Core.Setup(platform::path::FolderWithSeparator(ModuleFileName()), platform::SettingsFolder(false));
    Players = FollowPlayersOf(*this);
}

void EditorWindow::Run(editor::Command command)
{
    Core.Run(command);
}

void EditorWindow::OpenDroppedFiles(HDROP drop)
{
    const DropRelease release(drop);
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // Read whole, however long: a path cut short would name another file.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        paths.push_back(path.c_str());  // the characters before the first zero
    }
    OpenPaths(paths);
}

void EditorWindow::OpenPaths(const std::vector<std::wstring>& paths)
{
    // The files before a name the code page cannot hold are read; that name
    // is refused and ends the drop, as a failed read does.
    std::vector<std::string> held;
    const std::wstring* unheld = nullptr;
    for (const std::wstring& path : paths) {
        const std::optional<std::string> one = wide::ToPath(path);
        if (!one) {
            unheld = &path;
            break;
        }
        held.push_back(*one);
    }
    Core.OpenFiles(held);
    if (unheld) ShowErrorBox(wide::UnheldPathMessage(*unheld));
}

void EditorWindow::OpenCommandLine(int argc, char** argv)
{
    if (argc > 1 && argv) Core.OpenFiles(std::vector<std::string>(argv + 1, argv + argc));
}

void EditorWindow::OpenCommandLine(const std::vector<std::wstring>& words)
{
    if (words.size() > 1) OpenPaths(std::vector<std::wstring>(words.begin() + 1, words.end()));
}

const std::string& EditorWindow::ReadBytes() const
{
    Reading->Refresh();
    return Reading->Bytes();
}

const std::vector<std::uint32_t>& EditorWindow::Starts() const
{
    Reading->Refresh();
    return Reading->Starts();
}

std::string EditorWindow::TextBytes() const
{
    return ReadBytes();
}

std::size_t EditorWindow::CaretOffset() const
{
    CHARRANGE selection{};
    SendMessageW(TextBox, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const auto& starts = Starts();
    return starts[std::min(static_cast<std::size_t>(std::max<LONG>(selection.cpMin, 0)), starts.size() - 1)];
}

void EditorWindow::InsertAtCaret(const std::string& text)
{
    // One step that the text box's undo does not record; the focus stays
    // where it is.
    SendMessageW(TextBox, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide::FromProgram(text).c_str()));
}

std::string EditorWindow::ControlText(editor::Control control) const
{
    return TextOf(Control(control));
}

bool EditorWindow::Changed() const
{
    return changed_;
}

void EditorWindow::ShowText(const editor::BoxText& text, const std::string& path)
{
    const std::wstring shown(text.units.begin(), text.units.end());
    if (!SetWindowTextW(TextBox, shown.c_str())) {
        const DWORD code = GetLastError();
        throw platform::EInOutError(code ? static_cast<int>(code) : ERROR_NOT_ENOUGH_MEMORY, path,
                                    "cannot show the text of");
    }
    // Undo takes back no further than the text shown, and the text is
    // read at once.
    SendMessageW(TextBox, EM_EMPTYUNDOBUFFER, 0, 0);
    Reading->Form = text.form;
    Reading->Refresh();
}

void EditorWindow::LoadFile(const std::string& path)
{
    ShowText(editor::DecodeText(editor::ReadEditableFile(path), u'\r', editor::TextEncoding::ShiftJis), path);
    changed_ = false;
}

void EditorWindow::ShowNewText(const std::string& text, const std::string& madeFrom)
{
    ShowText(editor::DecodeText(text, u'\r', editor::TextEncoding::ShiftJis), madeFrom);
    changed_ = true;
}

void EditorWindow::ShowEmptyText()
{
    ShowText(editor::DecodeText("", u'\r', editor::TextEncoding::ShiftJis), "");
    changed_ = false;
}

void EditorWindow::SaveFile(const std::string& path)
{
    editor::ReplaceTextFile(path, ReadBytes());
    changed_ = false;
}

void EditorWindow::MakeHalfWidth()
{
    const std::u16string text = BoxUnits(TextBox);
    const std::u16string half = editor::ToHalfWidth(text);
    if (half == text) return;
    // The whole text replaced in one step that Ctrl+Z takes back.
    const std::wstring shown(half.begin(), half.end());
    SendMessageW(TextBox, EM_SETSEL, 0, -1);
    SendMessageW(TextBox, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(shown.c_str()));
    SendMessageW(TextBox, EM_SETSEL, 0, 0);
}

std::string EditorWindow::CurrentFile() const
{
    return TextDialog.FileName;
}

void EditorWindow::SetCurrentFile(const std::string& path)
{
    TextDialog.FileName = path;
}

std::optional<std::string> EditorWindow::ChooseFile(editor::FileChoice choice)
{
    FileDialog& dialog = choice == editor::FileChoice::Midi ? MidiDialog : TextDialog;
    if (!dialog.Execute(Handle)) {
        if (!dialog.Unheld.empty()) ShowErrorBox(wide::UnheldPathMessage(dialog.Unheld));
        return std::nullopt;
    }
    return dialog.FileName;
}

editor::Answer EditorWindow::AskBeforeDiscard(const std::string& question)
{
    return AskSave(question);
}

bool EditorWindow::AskBeforeReplace(const std::string& question)
{
    return AskReplace(question);
}

void EditorWindow::ShowErrorBox(const std::string& message)
{
    ErrorBox(Handle, message.c_str(), kApplicationTitle, MB_OK | MB_ICONSTOP);
}

void EditorWindow::ShowFailure(const std::exception& failure)
{
    if (const auto* tooLong = dynamic_cast<const editor::EPathTooLong*>(&failure)) {
        ShowErrorBox(platform::EInOutError(ERROR_FILENAME_EXCED_RANGE, tooLong->path, "cannot open").what());
        return;
    }
    ShowErrorBox(failure.what());
}

void EditorWindow::ShowFileLine(const std::string& line)
{
    if (Status) Status->ShowFile(line);
}

void EditorWindow::ShowSoundChoice(bool on)
{
    CheckMenuItem(FileMenu, CommandId(editor::Command::Sound), on ? MF_CHECKED : MF_UNCHECKED);
}

namespace {

// The command line names the program as its path, then the words, each
// after one blank, as they stand: nothing quoted.
std::string CommandLine(const std::string& program, const std::vector<std::string>& words)
{
    std::string line = program;
    for (const std::string& word : words) line.append(" ").append(word);
    return line;
}

}  // namespace

void EditorWindow::Launch(const std::string& program, const std::vector<std::string>& words)
{
    StartProgram(program, CommandLine(program, words));
}

void EditorWindow::LaunchPlayer(const std::string& program, const std::vector<std::string>& words)
{
    // The player tells what sounds and which note is chosen in its roll.
    // starts: those of the bytes the text was saved as for the player.
    std::vector<std::uint32_t> starts = Starts();
    Players->Follow(StartPlayer(program, CommandLine(program, words)), std::move(starts));
}

void EditorWindow::ShowHelp(const std::string& programFolder)
{
    // The command line names the viewer as "notepad.exe"; the program file
    // started is the system's own, never a file of that name that lies in
    // the current folder.
    char system[MAX_PATH];
    const UINT n = GetSystemDirectoryA(system, MAX_PATH);
    const std::string viewer = n > 0 && n < MAX_PATH ? std::string(system, n) + "\\notepad.exe" : std::string();
    StartProgram(viewer, editor::HelpCommandLine(programFolder));
}

void EditorWindow::PlaceCaret(std::size_t offset)
{
    // The unit whose character begins at offset, or the first after it.
    const auto& starts = Starts();
    const auto unit = static_cast<std::size_t>(std::lower_bound(starts.begin(), starts.end(), offset) - starts.begin());
    const auto at = static_cast<WPARAM>(std::min(unit, starts.size() - 1));
    SendMessageW(TextBox, EM_SETSEL, at, static_cast<LPARAM>(at));
    SendMessageW(TextBox, EM_SCROLLCARET, 0, 0);
}

void EditorWindow::ShowLitNotes(const std::vector<editor::UnitRange>& ranges)
{
    Reading->Light(ranges);
}

void EditorWindow::PutCaretAt(std::size_t unit)
{
    // The box keeps a place past its text's end at its end.
    CHARRANGE at{};
    at.cpMin = at.cpMax = static_cast<LONG>(std::min<std::size_t>(unit, 0x7FFFFFFF));
    SendMessageW(TextBox, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&at));
    SendMessageW(TextBox, EM_SCROLLCARET, 0, 0);
    SetForegroundWindow(Handle);
    SetFocus(TextBox);
    lastFocus_ = TextBox;
}
