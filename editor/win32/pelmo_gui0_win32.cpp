// The editor's window on Windows.
//
// Texts.  The window is an ANSI window: every text goes through the
// A-functions (SetWindowTextA, AppendMenuA, GetOpenFileNameA, MessageBoxA,
// DragQueryFileA, CreateProcessA) as bytes of the system's ANSI code page, and
// the edit box's bytes are written to files and read back unchanged.  The
// Japanese texts are Shift-JIS (code page 932), which the window assumes: this
// source is UTF-8 and the build turns its narrow string literals into code
// page 932 bytes (-fexec-charset=CP932), so every literal below reaches the
// system as the Shift-JIS bytes a Japanese Windows expects.
#include "pelmo_gui0_win32.h"

#include <commctrl.h>

#include <cstring>
#include <vector>
#include <exception>

#include "sounding.h"
#include "launch.h"
#include "midiopen.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/session.h"
#include "text_names.h"
#include "textbytes.h"
#include "textview.h"
#include "workfiles.h"

namespace {

constexpr const char* kClassName = "TForm1";
constexpr int kClientWidth = 519;
// The designed client area, and the status line under it.
constexpr int kClientHeight = 387 + editor::kStatusHeight;
constexpr int kLeft = 192;
constexpr int kTop = 109;

// "変換元ファイル(*.txt)|*.txt|すべてのファイル|*.*" with each bar a zero byte;
// the literal's own closing zero ends the list.
constexpr char kFilter[] = "変換元ファイル(*.txt)\0*.txt\0すべてのファイル\0*.*\0";
constexpr char kMidiFilter[] = "MIDIファイル(*.mid;*.midi)\0*.mid;*.midi\0すべてのファイル\0*.*\0";

int CALLBACK FoundFont(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool FontExists(const char* face)
{
    LOGFONTA wanted{};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    lstrcpynA(wanted.lfFaceName, face, LF_FACESIZE);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &wanted, FoundFont, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// The Mincho face of Japanese Windows; where it is missing (Wine), the usual
// free Mincho faces.
HFONT MinchoFont(int pixelHeight)
{
    static const char* const faces[] = {"ＭＳ 明朝", "MS Mincho", "IPAMincho", "IPA明朝"};
    const char* face = faces[0];
    for (const char* candidate : faces) {
        if (FontExists(candidate)) {
            face = candidate;
            break;
        }
    }
    // A negative height asks for that character height in pixels.
    return CreateFontA(-pixelHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_ROMAN, face);
}

std::string TextOf(HWND control)
{
    const int length = GetWindowTextLengthA(control);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// A command letter followed by its box's text, unchanged.
std::string CommandText(char letter, HWND box)
{
    std::string text(1, letter);
    text += TextOf(box);
    return text;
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
thread_local std::vector<const char*> pendingLabels;
thread_local HHOOK labelHook = nullptr;

LRESULT CALLBACK LabelButtons(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && labelHook) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        // Yes, No, Cancel; a two-button box answers Yes and No.
        const int ids[] = {IDYES, IDNO, IDCANCEL};
        for (std::size_t i = 0; i < pendingLabels.size() && i < 3; ++i) SetDlgItemTextA(box, ids[i], pendingLabels[i]);
        UnhookWindowsHookEx(labelHook);
        labelHook = nullptr;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A message box whose buttons read labels, in the order of the style's
// buttons.
int LabelledBox(HWND owner, const std::string& text, UINT style, std::vector<const char*> labels)
{
    pendingLabels = std::move(labels);
    labelHook = SetWindowsHookExA(WH_CBT, LabelButtons, nullptr, GetCurrentThreadId());
    const int answer = MessageBoxA(owner, text.c_str(), TForm1::kCaption, style);
    if (labelHook) UnhookWindowsHookEx(labelHook);
    labelHook = nullptr;
    return answer;
}

}  // namespace

bool TOpenDialog::Execute(HWND owner)
{
    char file[MAX_PATH] = {};
    lstrcpynA(file, FileName.c_str(), sizeof file);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = Filter ? Filter : kFilter;
    dialog.nFilterIndex = FilterIndex;
    dialog.lpstrFile = file;
    dialog.nMaxFile = sizeof file;
    // The read-only box is hidden and the dialog can be resized.  No default
    // extension is added to a typed name, neither the file nor its folder
    // must exist, and nothing asks before an existing file is replaced.  The
    // program's current folder stays as it was, so that a folder browsed to
    // never becomes a place programs are searched in.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!Show(dialog)) return false;
    FilterIndex = dialog.nFilterIndex;
    FileName = file;
    return true;
}

TForm1::TForm1(HINSTANCE instance)
{
    loadMidi.Filter = kMidiFilter;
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

    HICON icon = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, 32, 32, 0));
    smallIcon_ = static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON, 16, 16, 0));
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon_;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExA(&windowClass);  // fails harmlessly when a second form registers again

    BuildMenu();
    // A single border that cannot be resized; system menu and minimise only.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRectEx(&frame, style, TRUE, 0);
    CreateWindowExA(0, kClassName, kCaption, style, kLeft, kTop, frame.right - frame.left, frame.bottom - frame.top,
                    nullptr, MainMenu1, instance, this);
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
    windowFont_ = MinchoFont(13);
    memoFont_ = MinchoFont(19);
    BuildControls();
    FormCreate();
    ShowFile();
}

TForm1::~TForm1()
{
    if (Handle && IsWindow(Handle)) {
        SetWindowLongPtrA(Handle, GWLP_USERDATA, 0);
        DestroyWindow(Handle);
    }
    if (Hints && IsWindow(Hints)) DestroyWindow(Hints);
    if (Shortcuts) DestroyAcceleratorTable(Shortcuts);
    if (windowFont_) DeleteObject(windowFont_);
    if (memoFont_) DeleteObject(memoFont_);
}

void TForm1::BuildMenu()
{
    MainMenu1 = CreateMenu();
    File1 = CreatePopupMenu();
    AppendMenuA(File1, MF_STRING, kOpen1, "開く");
    AppendMenuA(File1, MF_STRING, kMidi1, "MIDIファイルを読み込む");
    AppendMenuA(File1, MF_STRING, kSave1, "保存");
    AppendMenuA(File1, MF_STRING, kSave2, "上書き保存\tCtrl+S");
    AppendMenuA(File1, MF_STRING, kMLD2, "保存＋MLD作成＋WAV作成");
    AppendMenuA(File1, MF_SEPARATOR, 0, nullptr);  // N1
    AppendMenuA(File1, MF_STRING, kMLD1, "編集中をWAV演奏\tF1");
    AppendMenuA(File1, MF_STRING, kMLD3, "カーソル位置から演奏\tShift+F1");
    AppendMenuA(File1, MF_STRING, kSound1, "音符ボタンで音を鳴らす");
    AppendMenuA(File1, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(File1, MF_STRING, kHalfWidth1, "全角の英数字を半角にする");
    AppendMenuA(MainMenu1, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(File1), "ファイル");
    AppendMenuA(MainMenu1, MF_STRING, kHelp1, "ヘルプ");

    ACCEL keys[] = {
        {FVIRTKEY | FCONTROL, 'S', kSave2},  // Ctrl+S
        {FVIRTKEY, VK_F1, kMLD1},            // F1
        {FVIRTKEY | FSHIFT, VK_F1, kMLD3},   // Shift+F1
    };
    Shortcuts = CreateAcceleratorTableA(keys, 3);
}

void TForm1::BuildControls()
{
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(Handle, GWLP_HINSTANCE));
    auto make = [&](DWORD exStyle, const char* className, const char* text, DWORD style, int left, int top,
                    int width, int height, WORD id) {
        HWND control = CreateWindowExA(exStyle, className, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, left,
                                       top, width, height, Handle, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                       instance, nullptr);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
        return control;
    };

    Hints = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle, nullptr, instance, nullptr);

    // Created in Tab order.  Long lines wrap (no horizontal scrolling); no
    // length limit of the program's own.
    Memo1 = make(WS_EX_CLIENTEDGE, "EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 8, 72, 505,
                 305, kMemo1);
    SendMessageA(Memo1, WM_SETFONT, reinterpret_cast<WPARAM>(memoFont_), FALSE);
    SendMessageA(Memo1, EM_SETLIMITTEXT, 0, 0);

    const char* const notes[] = {"ド", "レ", "ミ", "ファ", "ソ", "ラ", "シ", "休"};
    HWND* const noteButtons[] = {&Button1, &Button2, &Button3, &Button4, &Button5, &Button6, &Button7, &Button8};
    for (int i = 0; i < 8; ++i)
        *noteButtons[i] = make(0, "BUTTON", notes[i], BS_PUSHBUTTON, 16 + 40 * i, 40, 33, 25,
                               static_cast<WORD>(kButton1 + i));

    // A drop-down box is 21 pixels high when closed; its list shows eight
    // items of 13 pixels.
    auto combo = [&](int left, const char* text, bool hundred, WORD id) {
        HWND box = make(0, "COMBOBOX", nullptr, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, left, 8, 65,
                        21 + 8 * 13 + 2, id);
        if (hundred) {
            for (int i = 1; i <= 100; ++i) {
                char item[4];
                wsprintfA(item, "%03d", i);
                SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            }
        }
        SendMessageA(box, CB_SETITEMHEIGHT, 0, 13);
        // The closed box's height follows its selection field; systems differ
        // in what they add to the field's height, so the field is set, the
        // box measured, and the field set once more if need be.
        auto height = [box] {
            RECT r;
            GetWindowRect(box, &r);
            return static_cast<int>(r.bottom - r.top);
        };
        int field = static_cast<int>(SendMessageA(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        for (int attempt = 0; attempt < 2 && field > 0 && height() != 21; ++attempt) {
            field += 21 - height();
            SendMessageA(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
        }
        SetWindowTextA(box, text);
        return box;
    };
    ComboBox1 = combo(8, "050", true, kComboBox1);
    ComboBox2 = combo(120, "050", true, kComboBox2);
    Button9 = make(0, "BUTTON", "M", BS_PUSHBUTTON, 80, 8, 33, 25, kButton9);
    Button10 = make(0, "BUTTON", "T", BS_PUSHBUTTON, 192, 8, 33, 25, kButton10);
    Edit1 = make(WS_EX_CLIENTEDGE, "EDIT", "タイトル", ES_AUTOHSCROLL, 344, 8, 169, 21, kEdit1);
    Edit2 = make(WS_EX_CLIENTEDGE, "EDIT", "作者", ES_AUTOHSCROLL, 344, 40, 169, 21, kEdit2);
    ComboBox3 = combo(232, "4", false, kComboBox3);
    Button11 = make(0, "BUTTON", "O", BS_PUSHBUTTON, 304, 8, 33, 25, kButton11);

    StatusLine1 = std::make_unique<TStatusLine>(Handle, Memo1, windowFont_);

    AddHint(ComboBox1, "曲の速さ");
    AddHint(ComboBox2, "音の長さ");
    AddHint(Button9, "曲の速さ");
    AddHint(Button10, "音の長さ");
    AddHint(Edit1, "タイトル");
    AddHint(Edit2, "作者");
    AddHint(ComboBox3, "オクターブ");
    AddHint(Button11, "オクターブ");
}

void TForm1::AddHint(HWND control, const char* hint)
{
    auto add = [&](HWND tool) {
        TTTOOLINFOA info{};
        info.cbSize = TTTOOLINFOA_V1_SIZE;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = Handle;
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = const_cast<char*>(hint);
        SendMessageA(Hints, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    };
    add(control);
    // The pointer over a drop-down box rests on its edit field.
    if (HWND field = GetWindow(control, GW_CHILD)) add(field);
}

std::array<HWND, 17> TForm1::TabOrder() const
{
    return {Memo1,   Button1, Button2,   Button3,  Button4, Button5, Button6,   Button7, Button8,
            ComboBox1, ComboBox2, Button9, Button10, Edit1,   Edit2,   ComboBox3, Button11};
}

void TForm1::Show(int showCommand)
{
    ShowWindow(Handle, showCommand);
    UpdateWindow(Handle);
    SetFocus(Memo1);
    lastFocus_ = Memo1;
}

bool TForm1::PreTranslateMessage(MSG& message)
{
    if (!Handle || (message.hwnd != Handle && !IsChild(Handle, message.hwnd))) return false;
    if (TranslateAcceleratorA(Handle, Shortcuts, &message)) return true;
    if (message.hwnd == Memo1) {
        // Esc stops the playing this editor started.
        if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) {
            editor::StopPlaying(workFolder_);
            return true;
        }
        // Alt and a letter belong to the menu: the window has them, never the text.
        const bool alt = message.message == WM_SYSCHAR || (message.message == WM_CHAR && GetKeyState(VK_MENU) < 0);
        if ((message.message == WM_SYSCHAR || message.message == WM_CHAR) &&
            !editor::TypesIntoText(alt, GetKeyState(VK_CONTROL) < 0)) {
            if (message.message == WM_SYSCHAR) SendMessageA(Handle, WM_SYSCHAR, message.wParam, message.lParam);
            return true;
        }
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
        MoveFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    }
    return false;
}

void TForm1::MoveFocus(bool backwards)
{
    const auto order = TabOrder();
    const HWND focus = GetFocus();
    int at = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        if (order[i] == focus || IsChild(order[i], focus)) at = i;
    const int n = static_cast<int>(order.size());
    const int next = at < 0 ? 0 : (at + (backwards ? n - 1 : 1)) % n;
    SetFocus(order[next]);  // a drop-down box selects its text itself
    if (order[next] == Edit1 || order[next] == Edit2) SendMessageA(order[next], EM_SETSEL, 0, -1);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        form->Handle = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form) return DefWindowProcA(window, message, wParam, lParam);
    return form->HandleMessage(message, wParam, lParam);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DROPFILES:
        WM_DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_TIMER:
        if (StatusLine1 && StatusLine1->Timer(wParam)) return 0;
        return DefWindowProcA(Handle, message, wParam, lParam);
    case WM_ACTIVATE:
        // The focused control is kept while another window is active.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus && IsChild(Handle, focus)) lastFocus_ = focus;
        } else {
            SetFocus(lastFocus_ ? lastFocus_ : Memo1);
        }
        return 0;
    case WM_SETFOCUS:
        SetFocus(lastFocus_ ? lastFocus_ : Memo1);
        return 0;
    case WM_CLOSE:
        if (!MayDiscard()) return 0;
        FormClose();
        DestroyWindow(Handle);
        return 0;
    case WM_DESTROY:
        // Closing the main window ends the program.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(Handle, message, wParam, lParam);
    }
}

void TForm1::Command(WORD id, WORD code)
{
    if (id >= kButton1 && id <= kButton11) {
        if (code != BN_CLICKED) return;
        void (TForm1::*const buttons[])() = {
            &TForm1::Button1Click, &TForm1::Button2Click, &TForm1::Button3Click, &TForm1::Button4Click,
            &TForm1::Button5Click, &TForm1::Button6Click, &TForm1::Button7Click, &TForm1::Button8Click,
            &TForm1::Button9Click, &TForm1::Button10Click, &TForm1::Button11Click,
        };
        (this->*buttons[id - kButton1])();
        return;
    }
    if (id == kMemo1 && code == EN_CHANGE && StatusLine1) {
        StatusLine1->TextChanged();
        changed_ = true;
        ShowFile();
    }
    switch (id) {
    case kOpen1: Open1Click(); break;
    case kMidi1: Midi1Click(); break;
    case kSave1: Save1Click(); break;
    case kSave2: Save2Click(); break;
    case kMLD2: MLD2Click(); break;
    case kMLD1: MLD1Click(); break;
    case kMLD3: MLD3Click(); break;
    case kSound1: Sound1Click(); break;
    case kHalfWidth1: HalfWidth1Click(); break;
    case kHelp1: Help1Click(); break;
    default: break;
    }
}

void TForm1::FormCreate()
{
    // The folder of the running program file as the system names its module
    // (not the command line's first word), with one backslash appended.
    ProgramFolder = platform::path::FolderWithSeparator(ModuleFileName());
    DragAcceptFiles(Handle, TRUE);
    SettingsFolder = platform::SettingsFolder(false);
    SoundOn = editor::ReadSoundSetting(SettingsFolder);
    CheckMenuItem(File1, kSound1, SoundOn ? MF_CHECKED : MF_UNCHECKED);
}

void TForm1::InsertText(const std::string& text)
{
    // Replaces the selection, or goes in at the caret, in one step that the
    // edit box's undo does not record; the focus stays where it is.
    SendMessageA(Memo1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TForm1::InsertNote(const char* letter)
{
    InsertText(letter);
    if (!SoundOn) return;
    // The tone the text gives the letter where it now stands; the edit box
    // counts its ANSI text in bytes.
    DWORD start = 0;
    SendMessageA(Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    const auto tone = start > 0 ? editor::ToneAt(TextOf(Memo1), start - 1) : std::nullopt;
    if (tone)
        Guarded([&] { StartProgram(ProgramFolder + editor::kConverterFile, editor::ToneCommandLine(ProgramFolder, *tone)); });
}

void TForm1::Button1Click() { InsertNote("C"); }
void TForm1::Button2Click() { InsertNote("D"); }
void TForm1::Button3Click() { InsertNote("E"); }
void TForm1::Button4Click() { InsertNote("F"); }
void TForm1::Button5Click() { InsertNote("G"); }
void TForm1::Button6Click() { InsertNote("A"); }
void TForm1::Button7Click() { InsertNote("B"); }
void TForm1::Button8Click() { InsertText("R"); }
void TForm1::Button9Click() { InsertText(CommandText('M', ComboBox1)); }
void TForm1::Button10Click() { InsertText(CommandText('T', ComboBox2)); }
void TForm1::Button11Click() { InsertText(CommandText('O', ComboBox3)); }

void TForm1::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ErrorBox(Handle, e.what(), kApplicationTitle, MB_OK | MB_ICONSTOP);
    }
}

void TForm1::LoadFile(const std::string& path)
{
    const std::string text = editor::ReadTextFile(path, editor::Charset::ShiftJis);
    if (!SetWindowTextA(Memo1, text.c_str())) {
        const DWORD code = GetLastError();
        throw platform::EInOutError(code ? static_cast<int>(code) : ERROR_NOT_ENOUGH_MEMORY, path,
                                    "cannot show the text of");
    }
    changed_ = false;
}

void TForm1::ImportMidi(const std::string& path)
{
    const std::string text = editor::ToCrLf(editor::ReadMidiAsText(path).text, editor::Charset::ShiftJis);
    if (!SetWindowTextA(Memo1, text.c_str())) {
        const DWORD code = GetLastError();
        throw platform::EInOutError(code ? static_cast<int>(code) : ERROR_NOT_ENOUGH_MEMORY, path,
                                    "cannot show the text of");
    }
    load1.FileName.clear();
    changed_ = true;
}

void TForm1::SaveTo(const std::string& path)
{
    editor::ReplaceTextFile(path, TextOf(Memo1));
    changed_ = false;
}

editor::Document TForm1::Document() const
{
    return {load1.FileName, changed_};
}

void TForm1::ShowFile()
{
    if (StatusLine1) StatusLine1->ShowFile(editor::FileLabel(load1.FileName, changed_));
}

bool TForm1::MayDiscard()
{
    const editor::Document document = Document();
    return document.MayDiscard([&] { return AskSave(editor::DiscardQuestion(document.path)); },
                               [&] { return Save(); });
}

bool TForm1::ChooseSaveName()
{
    const editor::Document before = Document();
    if (!load1.Execute(Handle)) return false;
    const std::string chosen = load1.FileName;
    if (before.MayReplace(chosen, [&] { return AskReplace(editor::ReplaceQuestion(chosen)); })) return true;
    load1.FileName = before.path;
    return false;
}

bool TForm1::SaveAs()
{
    return ChooseSaveName() && WriteCurrentFile();
}

bool TForm1::Save()
{
    return load1.FileName.empty() ? SaveAs() : WriteCurrentFile();
}

// Writes the text to the current file; false, with the reason shown, when
// it could not be written.
bool TForm1::WriteCurrentFile()
{
    bool saved = false;
    Guarded([&] {
        SaveTo(load1.FileName);
        saved = true;
    });
    ShowFile();
    return saved;
}

void TForm1::Open1Click()
{
    const std::string before = load1.FileName;
    if (!MayDiscard() || !load1.Execute(Handle)) return;
    if (editor::IsMidiFileName(load1.FileName)) {
        const std::string midi = load1.FileName;
        load1.FileName = before;
        Guarded([&] { ImportMidi(midi); });
        ShowFile();
        return;
    }
    bool loaded = false;
    Guarded([&] {
        LoadFile(load1.FileName);
        loaded = true;
    });
    // A file that could not be read does not become the one Ctrl+S writes.
    if (!loaded) load1.FileName = before;
    ShowFile();
}

void TForm1::Midi1Click()
{
    if (!MayDiscard() || !loadMidi.Execute(Handle)) return;
    Guarded([&] { ImportMidi(loadMidi.FileName); });
    ShowFile();
}

void TForm1::Save1Click()
{
    SaveAs();
}

void TForm1::Save2Click()
{
    Save();
}

void TForm1::WM_DropFiles(HDROP drop)
{
    const DropRelease release(drop);
    if (!MayDiscard()) return;
    Guarded([&] {
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // A path that does not fit 255 bytes would arrive cut and name
            // another file: it is refused with its whole name.
            const UINT length = DragQueryFileA(drop, i, nullptr, 0);
            if (length > 255) {
                std::string whole(length + 1, '\0');
                DragQueryFileA(drop, i, whole.data(), length + 1);
                whole.resize(std::strlen(whole.c_str()));
                throw platform::EInOutError(ERROR_FILENAME_EXCED_RANGE, whole, "cannot open");
            }
            char buffer[256] = {};
            DragQueryFileA(drop, i, buffer, sizeof buffer);
            const std::string path(buffer);  // the bytes before the first zero byte
            if (editor::IsMidiFileName(path)) {
                ImportMidi(path);
            } else {
                LoadFile(path);
                load1.FileName = path;
            }
            ShowFile();
        }
    });
}

std::string TForm1::Title() const
{
    return TextOf(Edit1);
}

std::string TForm1::Author() const
{
    return TextOf(Edit2);
}

void TForm1::StartConverter(const std::function<std::string(const std::string& workFolder)>& line,
                            std::optional<std::size_t> from)
{
    Guarded([&] {
        const std::string text = TextOf(Memo1);
        if (const editor::PlayRefusal refusal = editor::CheckPlay(text, from); !refusal.message.empty()) {
            if (refusal.box) {
                ErrorBox(Handle, refusal.message.c_str(), kApplicationTitle, MB_OK | MB_ICONSTOP);
            } else if (StatusLine1) {
                StatusLine1->ShowFile(refusal.message);
            }
            return;
        }
        // The working text is the editor's own and is written in place: a
        // converter started earlier may still be reading it, and Windows
        // lets no file that is open be replaced by another.  A file of the
        // user's under its name sends it to the user's own folder.
        workFolder_ = editor::ChooseWorkingFolder(ProgramFolder, written_, [](const std::string&) { return true; },
                                                  [] { return platform::RuntimeFolder() + "\\"; });
        editor::WriteWorkingText(workFolder_, text, written_);
        StartProgram(ProgramFolder + editor::kConverterFile, line(workFolder_));
    });
}

void TForm1::MLD1Click()
{
    StartConverter([&](const std::string& work) { return editor::PlayCommandLine(ProgramFolder, work, Title(), Author()); });
}

void TForm1::MLD3Click()
{
    DWORD start = 0;
    SendMessageA(Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    StartConverter([&](const std::string& work) {
        return editor::PlayFromCommandLine(ProgramFolder, work, Title(), Author(), start);
    }, start);
}

void TForm1::HalfWidth1Click()
{
    const std::string text = TextOf(Memo1);
    const std::string half = editor::ToHalfWidth(text, true);
    if (half == text) return;
    // The whole text replaced in one step that Ctrl+Z takes back.
    SendMessageA(Memo1, EM_SETSEL, 0, -1);
    SendMessageA(Memo1, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(half.c_str()));
    SendMessageA(Memo1, EM_SETSEL, 0, 0);
}

void TForm1::Sound1Click()
{
    SoundOn = !SoundOn;
    CheckMenuItem(File1, kSound1, SoundOn ? MF_CHECKED : MF_UNCHECKED);
    if (SettingsFolder.empty()) return;
    Guarded([&] {
        platform::SettingsFolder(true);
        editor::WriteSoundSetting(SettingsFolder, SoundOn);
    });
}

void TForm1::MLD2Click()
{
    if (!ChooseSaveName()) return;
    Guarded([&] {
        const std::string path = load1.FileName;
        // A name the converter refuses is refused before anything is written.
        if (const std::string ext = pelmo::RefusedTextExtension(path, true, false); !ext.empty()) {
            const std::string text = "\"" + path + "\" には保存しません。\n名前が \"" + ext +
                                     "\" で終わるファイルは、変換で作るファイルに上書きされるため、変換できません。";
            ErrorBox(Handle, text.c_str(), kApplicationTitle, MB_OK | MB_ICONSTOP);
            return;
        }
        SaveTo(path);
        StartProgram(ProgramFolder + editor::kConverterFile,
                     editor::SaveAndMakeCommandLine(ProgramFolder, path, Title(), Author()));
    });
    ShowFile();
}

void TForm1::Help1Click()
{
    // The command line names the viewer as "notepad.exe"; the program file
    // started is the system's own, never a file of that name that lies in
    // the current folder.
    char system[MAX_PATH];
    const UINT n = GetSystemDirectoryA(system, MAX_PATH);
    const std::string viewer = n > 0 && n < MAX_PATH ? std::string(system, n) + "\\notepad.exe" : std::string();
    Guarded([&] { StartProgram(viewer, editor::HelpCommandLine(ProgramFolder)); });
}

void TForm1::FormClose()
{
    editor::RemoveOwnWorkingFiles(workFolder_, ProgramFolder, written_);
}
