// What the editor does, without any toolkit: every button, menu item, key
// and drop of the window, the questions before text is lost, the saving, the
// converter's launches, the note buttons' tones and the status line's file
// part.  A window makes its controls from controls.h, hands their clicks to
// EditorCore, and does for it the few things only a toolkit can do: show
// the text and change it, show a dialog, a question or an error box.
//
// Texts pass as the window's own narrow strings: UTF-8 in the Qt window,
// bytes of the ANSI code page (Shift-JIS) in the Win32 window.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/core/controls.h"
#include "editor/core/questions.h"
#include "editor/core/workfiles.h"

namespace editor {

// A part of the text, in bytes of the text as it is saved.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The file dialogs: the one for texts (opening and every kind of saving),
// which keeps the current file's name, and the one for MIDI files.
enum class FileChoice { Text, Midi };

// What the core asks of a window.
class EditorView {
public:
    virtual ~EditorView() = default;

    // The text as it is saved, and the caret (the start of the selection)
    // as an offset into those bytes.
    virtual std::string TextBytes() const = 0;
    virtual std::size_t CaretOffset() const = 0;
    // Replaces the selection, or goes in at the caret, leaving the caret
    // behind it and the focus where it is.
    virtual void InsertAtCaret(const std::string& text) = 0;
    // The text of a drop-down box or field.
    virtual std::string ControlText(Control control) const = 0;
    // Whether the text changed since it was opened or saved.
    virtual bool Changed() const = 0;

    // Shows the text of a file, unchanged; raises on failure, leaving the
    // shown text as it was.
    virtual void LoadFile(const std::string& path) = 0;
    // Shows a text made from a file of another kind (a MIDI file) as a new,
    // changed text; raises on failure naming that file.
    virtual void ShowNewText(const std::string& text, const std::string& madeFrom) = 0;
    // Shows an empty text, unchanged: a new text of no file.
    virtual void ShowEmptyText() = 0;
    // Writes the text to path, replacing it in one step; unchanged after.
    virtual void SaveFile(const std::string& path) = 0;
    // Makes every full-width letter, digit, "＋", "－" and "＝" of the text
    // its ASCII character, as one step that undo takes back.
    virtual void MakeHalfWidth() = 0;

    // The file the text belongs to (the text dialog offers it); empty for
    // none.
    virtual std::string CurrentFile() const = 0;
    virtual void SetCurrentFile(const std::string& path) = 0;
    // Shows a dialog.  For FileChoice::Text the chosen name becomes the
    // current file.  None for Cancel.
    virtual std::optional<std::string> ChooseFile(FileChoice choice) = 0;

    virtual Answer AskBeforeDiscard(const std::string& question) = 0;
    virtual bool AskBeforeReplace(const std::string& question) = 0;
    // The error box, with the application's title.
    virtual void ShowErrorBox(const std::string& message) = 0;
    // The error box for a handler's failure (an EInOutError, ENotText,
    // EPathTooLong, ERefusedName or a lack of memory among them).
    virtual void ShowFailure(const std::exception& failure) = 0;
    // The status line's file part: the file's name, or a word in its place.
    virtual void ShowFileLine(const std::string& line) = 0;
    // The menu's check mark of the note buttons' sound.
    virtual void ShowSoundChoice(bool on) = 0;

    // Starts program with words, each one argument as it stands.
    virtual void Launch(const std::string& program, const std::vector<std::string>& words) = 0;
    // The same for a player of the text as it is now: a window that
    // follows its players (their sounding notes, the notes chosen in their
    // rolls) starts it so.
    virtual void LaunchPlayer(const std::string& program, const std::vector<std::string>& words)
    {
        Launch(program, words);
    }
    // Shows readme.txt of the program folder.
    virtual void ShowHelp(const std::string& programFolder) = 0;

    // Puts the caret at offset of the text's bytes and shows it there.
    virtual void PlaceCaret(std::size_t offset) = 0;
    // Lights the parts of the text being heard, the caret left where it
    // is; none to put the lights out.  A window without lights ignores it.
    virtual void LightText(const std::vector<ByteRange>& parts) { (void)parts; }
};

// A dropped path too long to be read whole.
class EPathTooLong : public std::runtime_error {
public:
    EPathTooLong(const std::string& path, std::size_t limit);
    std::string path;
    std::size_t limit;
};

// A name the converter refuses for a text (a file it makes would take the
// name): nothing is saved under it.
class ERefusedName : public std::runtime_error {
public:
    ERefusedName(const std::string& path, const std::string& extension);
    std::string path;
    std::string extension;
};

class EditorCore {
public:
    // The longest dropped path read, in bytes.
    static constexpr std::size_t kLongestDroppedPath = 255;

    explicit EditorCore(EditorView& view);

    // The editor's folder followed by one separator, where the converter and
    // readme.txt lie.
    std::string ProgramFolder;
    // Where the choice whether note buttons sound is remembered (with a
    // final separator; empty: nowhere), and that choice.
    std::string SettingsFolder;
    bool SoundOn = true;
    // Whether the working files may lie in a folder (the user may write
    // there and nobody else may): decides where they go.
    std::function<bool(const std::string& folder)> FolderWritable;

    // At the window's creation: the folders and the remembered sound.
    void Setup(const std::string& programFolder, const std::string& settingsFolder);

    // A button of the table pressed.
    void Press(Control button);
    // A menu item or its key.
    void Run(Command command);
    // Files dropped on the window, or named on the command line: every file
    // in turn, after the question before the text is thrown away.  A path
    // longer than kLongestDroppedPath bytes is refused and ends the drop, as
    // a failed read does.
    void OpenFiles(const std::vector<std::string>& paths);
    // Before the window closes: true when it may.
    bool MayClose();
    // Once it closes: this run's working files removed.
    void Closing();
    // Esc in the text: the playing this editor started stops.
    void StopPlaying();
    // The text changed: the file's line shows its changed mark.
    void ShowFile();

    // Requests from the player.  Play from offset of the text's bytes (from
    // the note at or behind it), as Shift+F1 does from the caret.
    void PlayFrom(std::size_t offset);
    // Put the caret at offset of the text's bytes.
    void GoTo(std::size_t offset);
    // Light the notes being heard, or none.
    void Light(const std::vector<ByteRange>& parts);
    // Every player the window follows has ended: what the last one made of
    // the working text in the program folder is this run's.
    void PlayersEnded();

private:
    void InsertNote(const std::string& letter);
    void Open();
    // A new, empty text of no file, once the old text may go.
    void NewText();
    void ReadMidi();
    // Raises what reading path would raise (a dropped path also when it is
    // too long), before anything is asked or replaced.
    static void CheckOpenable(const std::string& path, bool dropped);
    void SaveAndMake();
    void PlayFromStart();
    void SwitchSound();
    // The working text written and the converter started with its words.
    // Nothing starts for a text with nothing to play (from offset, when
    // given) or too long for a WAV file: the status line or the error box
    // says so.
    void StartConverter(const std::function<std::vector<std::string>(const std::string& workFolder)>& words,
                        std::optional<std::size_t> from = std::nullopt);
    // Runs a handler's file work; a failure shows the error box.  True when
    // the work went through.
    bool Guarded(const std::function<void()>& work);
    void LoadFile(const std::string& path);
    void ImportMidi(const std::string& path);
    Document TheDocument() const;
    bool MayDiscard();
    // The dialog for a name to write to, with the question before an
    // existing other file is replaced (and, for making, the refusal of a
    // name the converter's outputs would take); none when given up.  The
    // current file stays as it was.
    std::optional<std::string> ChooseSaveName(bool forMaking);
    bool SaveAs();
    bool Save();
    // Writes the text to path, which then becomes the current file; false,
    // with the reason shown and the current file unchanged, when it could
    // not be written.
    bool WriteTo(const std::string& path);
    std::string Converter() const;

    EditorView& view_;
    // The folder of this run's working files, once chosen; empty before.
    std::string workFolder_;
    // This run's working files in the program folder, and in the folder
    // elsewhere, known again later and at closing.
    WrittenText written_, writtenElsewhere_;
    // The folder of the last player started.
    std::string playedIn_;
};

}  // namespace editor
