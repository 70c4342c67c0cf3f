// The editor's one window: the MML edit box, the note and command buttons,
// the title and author fields, the menu, the file dialog and file drops.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/qt/mmlfile.h"
#include "editor/core/controls.h"
#include "editor/core/questions.h"
#include "editor/core/workfiles.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QWidget;
namespace editor {
class ReadingView;
}

// The one file dialog, used for opening and for every kind of saving.  It
// keeps the current file name and the filter last chosen.  Answer, when set,
// answers in place of a real dialog (empty for Cancel).
class FileDialog {
public:
    bool Execute(QWidget* parent);

    QString FileName;
    QStringList Filters{QStringLiteral("変換元ファイル(*.txt)"), QStringLiteral("すべてのファイル (*)")};
    QString SelectedFilter = Filters.front();
    std::function<std::optional<QString>(const FileDialog&)> Answer;
};

class EditorWindow : public QMainWindow {
    Q_OBJECT

public:
    // The application title, the caption of error boxes.
    static inline const QString kApplicationTitle = QStringLiteral("PELMO(Version1.0)");
    static inline const QString kCaption = QStringLiteral("PELMO(Version1.1)");
    // The longest dropped path read, in bytes.
    static constexpr std::size_t kLongestDroppedPath = 255;

    explicit EditorWindow(QWidget* parent = nullptr);

    // Services of the system, replaceable in tests.
    std::function<void(const QString& caption, const QString& message)> ShowError;
    std::function<void(const std::string& program, const std::vector<std::string>& args)> StartProgram;
    // Shows a file in the desktop's viewer; answer tells, on the window's
    // thread, whether the viewer showed it.
    std::function<void(const std::string& path, std::function<void(bool shown)> answer)> OpenWithViewer;
    // The question before unsaved text is thrown away (保存する, 保存しない,
    // キャンセル), and the one before an existing file is replaced (true
    // for yes).
    std::function<editor::Answer(const QString& question)> AskSave;
    std::function<bool(const QString& question)> AskReplace;
    // Whether the working files may lie in a folder (the user may write there
    // and nobody else may): decides where they go.
    std::function<bool(const std::string& folder)> FolderWritable;

    // The editor's folder followed by one separator, as bytes of the file
    // system's encoding.
    std::string ProgramFolder;
    // Where the choice whether note buttons sound is remembered (with a
    // final separator; empty: nowhere), and that choice.
    std::string SettingsFolder;
    bool SoundOn = true;

    // The MML text.
    QPlainTextEdit* TextBox = nullptr;
    // The controls of editor::kControls; each cast for its kind.
    QWidget* Widget(editor::Control control) const;
    QPushButton* Button(editor::Control control) const;
    QComboBox* NumberBox(editor::Control control) const;
    QLineEdit* Field(editor::Control control) const;
    // How the text will be read: its colours and the status line.
    editor::ReadingView* Reading = nullptr;
    QMenuBar* MenuBar = nullptr;
    QMenu* FileMenu = nullptr;
    // The menu's item for a command.
    QAction* Action(editor::Command command) const;
    // The one file dialog for texts, opening and saving alike.
    FileDialog TextDialog;
    // The dialog of the menu item that reads a MIDI file into a new text.
    FileDialog MidiDialog;

    // What a menu item or its key does.
    void Run(editor::Command command);
    // Files dropped on the window: every file in turn.  A path longer than
    // 255 bytes is refused, and ends the drop as a failed read does.
    void OpenDroppedFiles(const QStringList& paths);
    // The program's command line: the files after the program's name are
    // opened as a drop of those files would open them.
    void OpenCommandLine(const QStringList& arguments);
    // At closing, once the text may go: this run's working files removed.
    void FinishClosing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Setup();
    void BuildControls();
    void BuildMenu();
    // A button of the table pressed.
    void Press(const editor::ControlEntry& button);
    void InsertText(const QString& text);
    // A note button's letter, then its tone when the sound is on.
    void InsertNote(const QString& letter);
    void Open();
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
    // The working text written and the converter started with line.
    // Nothing starts for a text with nothing to play (from the caret's byte
    // offset, when given) or too long for a WAV file: the status line or the
    // error box says so.
    void StartConverter(const std::function<std::vector<std::string>(const std::string& workFolder)>& words,
                        std::optional<std::size_t> from = std::nullopt);
    // Runs a handler's file work; an I/O error shows the error box.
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

    std::array<QWidget*, editor::kControlCount> controls_{};
    std::array<QAction*, editor::kCommandCount> actions_{};
    editor::TextForm form_;
    // The folder of this run's working files, once chosen; empty before.
    std::string workFolder_;
    // The working text last written, known again at closing.
    editor::WrittenText written_;
};
