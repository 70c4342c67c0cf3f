// The editor's one window on Windows, made of the system's own controls: the
// MML text box, the note and command buttons, the title and author fields,
// the menu, the file dialog and file drops.  Texts are bytes of the system's
// ANSI code page (Shift-JIS, code page 932, on Japanese Windows).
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
#include "editor/core/questions.h"
#include "editor/win32/status_line_win32.h"
#include "editor/core/workfiles.h"

// The one file dialog, used for opening and for every kind of saving.  It
// keeps the current file name and the filter last chosen.
class FileDialog {
public:
    // Shows the dialog with the current file name filled in.  On OK the
    // chosen full path becomes FileName and true is returned; on Cancel
    // nothing changes.
    bool Execute(HWND owner);

    std::string FileName;
    DWORD FilterIndex = 1;
    // The dialog's filter, pairs of zero-ended texts; none for the text files'.
    const char* Filter = nullptr;
    // The system's dialog; tests answer in its place.
    std::function<BOOL(OPENFILENAMEA&)> Show = [](OPENFILENAMEA& dialog) { return GetOpenFileNameA(&dialog); };
};

class EditorWindow {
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

    // Services of the system, replaceable in tests.
    std::function<int(HWND owner, const char* text, const char* caption, UINT style)> ErrorBox = MessageBoxA;
    std::function<void(const std::string& program, const std::string& commandLine)> StartProgram;
    // The question before unsaved text is thrown away (保存する, 保存しない,
    // キャンセル), and the one before an existing file is replaced (true
    // for yes).
    std::function<editor::Answer(const std::string& question)> AskSave;
    std::function<bool(const std::string& question)> AskReplace;

    // The editor's folder followed by one backslash.
    std::string ProgramFolder;
    // Where the choice whether note buttons sound is remembered (with a
    // final backslash; empty: nowhere), and that choice.
    std::string SettingsFolder;
    bool SoundOn = true;

    HWND Handle = nullptr;
    // The MML text.
    HWND TextBox = nullptr;
    // The control of editor::kControls.
    HWND Control(editor::Control control) const;
    HWND Hints = nullptr;  // the tool tips
    // Under the text box: how the text will be read.
    std::unique_ptr<StatusLineView> Status;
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

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Setup();
    void FinishClosing();
    void BuildControls();
    void BuildMenu();
    void AddHint(HWND control, const char* hint);
    void OnCommand(WORD id, WORD code);
    void MoveFocus(bool backwards);
    // A button of the table pressed.
    void Press(const editor::ControlEntry& button);
    void InsertText(const std::string& text);
    // A note button's letter, then its tone when the sound is on.
    void InsertNote(const std::string& letter);
    void Open();
    // Reads a MIDI file, chosen in its own dialog, into a new unsaved text.
    void ReadMidi();
    void SaveAndMake();
    void Play();
    // Play from the caret (Shift+F1): from the note at or behind it.
    void PlayFromCaret();
    // Switches the note buttons' tones on or off, and remembers the choice.
    void SwitchSound();
    // Makes every full-width letter, digit, "＋", "－" and "＝" of the text
    // its ASCII character, as one step of the text box's undo.
    void MakeHalfWidth();
    void ShowHelp();
    // Writes the working text and starts the converter with the line made
    // for the folder that holds it.
    // Nothing starts for a text with nothing to play (from the caret's byte
    // offset, when given) or too long for a WAV file: the status line or the
    // error box says so.
    void StartConverter(const std::function<std::string(const std::string& workFolder)>& line,
                        std::optional<std::size_t> from = std::nullopt);
    // Runs a handler's file work; an input/output error shows the error box.
    void Guarded(const std::function<void()>& work);
    void LoadFile(const std::string& path);
    // Reads a MIDI file into the text box as a new, unsaved, changed text.
    void ImportMidi(const std::string& path);
    void SaveTo(const std::string& path);
    // The text, with the changed mark and the file's name in the status line.
    editor::Document Document() const;
    void ShowFile();
    // True when the text may be thrown away: unchanged, or the user's answer.
    bool MayDiscard();
    // The dialog for a name to write to, with the question before an
    // existing other file is replaced; false when given up.
    bool ChooseSaveName();
    // Saves as the menu's items do; true when the text was saved.
    bool SaveAs();
    bool Save();
    bool WriteCurrentFile();
    std::string Title() const;
    std::string Author() const;

    std::array<HWND, editor::kControlCount> controls_{};
    HFONT windowFont_ = nullptr;
    HFONT textFont_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND lastFocus_ = nullptr;
    // The folder of this run's working files, once chosen, and the working
    // text last written there.
    std::string workFolder_;
    editor::WrittenText written_;
    // Whether the text changed since it was opened or saved.
    bool changed_ = false;
};
