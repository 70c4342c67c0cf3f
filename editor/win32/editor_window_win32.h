// The editor's one window on Windows, made of the system's own controls: the
// MML text box, the note and command buttons, the title and author fields,
// the menu, the file dialog and file drops.  The window's texts reach the
// system as wide (UTF-16) texts; the program's own texts are Shift-JIS, the
// text's bytes are as its file holds them, and paths are in the system's
// ANSI code page.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/core/controls.h"
#include "editor/core/editor_core.h"
#include "editor/core/playerfollower.h"
#include "editor/core/questions.h"
#include "editor/win32/player_links_win32.h"
#include "editor/win32/reading_view_win32.h"
#include "editor/win32/status_line_win32.h"
#include "editor/core/workfiles.h"
#include "platform/channel.h"

// The one file dialog, used for opening and for every kind of saving.  It
// keeps the current file name and the filter last chosen.
class FileDialog {
public:
    // Shows the dialog with the current file name filled in.  On OK the
    // chosen full path becomes FileName and true is returned; on Cancel
    // nothing changes.
    bool Execute(HWND owner);

    // In the system's ANSI code page, as files are opened (wide::ToPath).
    std::string FileName;
    // A name chosen that the code page cannot hold: Execute gave false and
    // left FileName as it was.  Empty otherwise.
    std::wstring Unheld;
    DWORD FilterIndex = 1;
    // The dialog's filter, pairs of zero-ended texts ended by one more zero
    // (Shift-JIS); none for the text files'.
    const char* Filter = nullptr;
    // The system's dialog; tests answer in its place.
    std::function<BOOL(OPENFILENAMEW&)> Show = [](OPENFILENAMEW& dialog) { return GetOpenFileNameW(&dialog); };
};

// The window draws and binds: what its controls, menu items, keys and drops
// do is the core's (editor_core.h).
class EditorWindow : private editor::EditorView {
public:
    // The application title, the caption of error boxes, and the window's.
    static constexpr const char* kApplicationTitle = "PELMO(Version1.0)";
    static constexpr const char* kCaption = "PELMO(Version1.1)";

    // The command identifier of a control (its child-window identifier) and
    // of a menu item.
    static WORD ControlId(editor::Control control);
    static WORD CommandId(editor::Command command);

    // Creates the window, hidden, and runs Setup.
    explicit EditorWindow(HINSTANCE instance);
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // Shows the window at its place with the text box focused.
    void Show(int showCommand);
    // The keyboard's part before a message is dispatched: the menu's
    // shortcuts (Ctrl+S, F1) and Tab moving through the controls.  True when
    // the message has been handled.
    bool PreTranslateMessage(MSG& message);

    // Services of the system, replaceable in tests.  The error box is given
    // the program's texts (Shift-JIS).
    std::function<int(HWND owner, const char* text, const char* caption, UINT style)> ErrorBox;
    std::function<void(const std::string& program, const std::string& commandLine)> StartProgram;
    // A player is started with a channel back to the window.
    std::function<platform::ChannelReader(const std::string& program, const std::string& commandLine)> StartPlayer =
        platform::StartCommandLineWithChannel;
    // The question before unsaved text is thrown away (保存する, 保存しない,
    // キャンセル), and the one before an existing file is replaced (true
    // for yes).
    std::function<editor::Answer(const std::string& question)> AskSave;
    std::function<bool(const std::string& question)> AskReplace;

    // What the editor does.  Declared before the names below, which are
    // its own.
    editor::EditorCore Core{static_cast<editor::EditorView&>(*this)};
    // The editor's folder followed by one backslash.
    std::string& ProgramFolder = Core.ProgramFolder;
    // Where the choice whether note buttons sound is remembered (with a
    // final backslash; empty: nowhere), and that choice.
    std::string& SettingsFolder = Core.SettingsFolder;
    bool& SoundOn = Core.SoundOn;

    HWND Handle = nullptr;
    // The MML text.
    HWND TextBox = nullptr;
    // The control of editor::kControls.
    HWND Control(editor::Control control) const;
    HWND Hints = nullptr;  // the tool tips
    // Under the text box: how the text will be read.
    std::unique_ptr<StatusLineView> Status;
    // The text's colours, marks, tool tips and lit notes, and the status
    // line's figures.
    std::unique_ptr<ReadingView> Reading;
    HMENU MenuBar = nullptr, FileMenu = nullptr;
    HACCEL Shortcuts = nullptr;
    // The one file dialog for texts, opening and saving alike.
    FileDialog TextDialog;
    // The dialog of the menu item that reads a MIDI file into a new text.
    FileDialog MidiDialog;

    // The controls in the order in which Tab moves through them.
    std::vector<HWND> TabOrder() const;

    // What a menu item or its key does.
    void Run(editor::Command command);
    // The shell's drop-files message: every dropped file in turn.  A path
    // longer than 255 bytes is refused by name; the rest of the drop is
    // not read.  The drop is released in every case.
    void OpenDroppedFiles(HDROP drop);
    // Files named by the system's wide texts (a drop, the command line),
    // opened as a drop opens them.
    void OpenPaths(const std::vector<std::wstring>& paths);
    // The program's command line, its words as the runtime split them: the
    // files after the program's name are opened as a drop of those files
    // would open them.
    void OpenCommandLine(int argc, char** argv);
    // The same for the words of the system's wide command line; a name the
    // system's code page cannot hold is refused with its reason.
    void OpenCommandLine(const std::vector<std::wstring>& words);

    // The notes a player sounds, lit over the text's colours (ranges of
    // the box's UTF-16 units) and scrolled into view, the caret and the
    // selection left where they are; the notes lit before go out.  None
    // puts the light out.
    void ShowLitNotes(const std::vector<editor::UnitRange>& ranges);
    // Puts the caret before unit (of the box's UTF-16 units) and brings the
    // window to the front.
    void PutCaretAt(std::size_t unit);
    // Told of every change of the box's text: at position (of the text
    // before the change) removed units were taken away and added ones put
    // in.  Empty: nobody is told.
    std::function<void(std::size_t position, std::size_t removed, std::size_t added)> OnTextEdited;
    // The players started from here, followed.
    std::unique_ptr<PlayerLinksWin32> Players;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Setup();
    void BuildControls();
    void BuildMenu();
    HWND BuildTextBox(WORD id, const editor::Place& at);
    HWND BuildControl(WORD id, const editor::ControlEntry& entry, HINSTANCE instance);
    void AddHint(HWND control, const char* hint);
    void OnCommand(WORD id, WORD code);
    void MoveFocus(bool backwards);

    // What the core asks of the window.
    std::string TextBytes() const override;
    std::size_t CaretOffset() const override;
    void InsertAtCaret(const std::string& text) override;
    std::string ControlText(editor::Control control) const override;
    bool Changed() const override;
    void LoadFile(const std::string& path) override;
    void ShowNewText(const std::string& text, const std::string& madeFrom) override;
    void ShowEmptyText() override;
    void SaveFile(const std::string& path) override;
    void MakeHalfWidth() override;
    std::string CurrentFile() const override;
    void SetCurrentFile(const std::string& path) override;
    std::optional<std::string> ChooseFile(editor::FileChoice choice) override;
    editor::Answer AskBeforeDiscard(const std::string& question) override;
    bool AskBeforeReplace(const std::string& question) override;
    void ShowErrorBox(const std::string& message) override;
    void ShowFailure(const std::exception& failure) override;
    void ShowFileLine(const std::string& line) override;
    void ShowSoundChoice(bool on) override;
    void Launch(const std::string& program, const std::vector<std::string>& words) override;
    void LaunchPlayer(const std::string& program, const std::vector<std::string>& words) override;
    void ShowHelp(const std::string& programFolder) override;
    void PlaceCaret(std::size_t offset) override;
    // Shows text in the text box; raises naming path when it cannot.
    void ShowText(const editor::BoxText& text, const std::string& path);
    // The box's text as its bytes, and where each unit's character begins
    // among them.
    const std::string& ReadBytes() const;
    const std::vector<std::uint32_t>& Starts() const;

    std::array<HWND, editor::kControlCount> controls_{};
    HFONT windowFont_ = nullptr;
    HFONT textFont_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND lastFocus_ = nullptr;
    // Whether the text changed since it was opened or saved.
    bool changed_ = false;
};
