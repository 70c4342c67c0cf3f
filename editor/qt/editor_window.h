// The editor's one window: the MML edit box, the note and command buttons,
// the title and author fields, the menu, the file dialog and file drops.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/qt/mmlfile.h"
#include "editor/core/controls.h"
#include "editor/core/editor_core.h"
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
class PlayerLinks;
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

// The window draws and binds: what its controls, menu items, keys and drops
// do is the core's (editor_core.h).
class EditorWindow : public QMainWindow, private editor::EditorView {
    Q_OBJECT

public:
    // The application title, the caption of error boxes.
    static inline const QString kApplicationTitle = QStringLiteral("PELMO(Version1.0)");
    static inline const QString kCaption = QStringLiteral("PELMO(Version1.1)");
    // The longest dropped path read, in bytes.
    static constexpr std::size_t kLongestDroppedPath = editor::EditorCore::kLongestDroppedPath;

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

    // What the editor does.  Declared before the names below, which are
    // its own.
    editor::EditorCore Core{static_cast<editor::EditorView&>(*this)};
    // The editor's folder followed by one separator, as bytes of the file
    // system's encoding.
    std::string& ProgramFolder = Core.ProgramFolder;
    // Where the choice whether note buttons sound is remembered (with a
    // final separator; empty: nowhere), and that choice.
    std::string& SettingsFolder = Core.SettingsFolder;
    bool& SoundOn = Core.SoundOn;
    // Whether the working files may lie in a folder (the user may write there
    // and nobody else may): decides where they go.
    std::function<bool(const std::string& folder)>& FolderWritable = Core.FolderWritable;

    // The MML text.
    QPlainTextEdit* TextBox = nullptr;
    // The controls of editor::kControls; each cast for its kind.
    QWidget* Widget(editor::Control control) const;
    QPushButton* Button(editor::Control control) const;
    QComboBox* NumberBox(editor::Control control) const;
    QLineEdit* Field(editor::Control control) const;
    // How the text will be read: its colours and the status line.
    editor::ReadingView* Reading = nullptr;
    // The players started by F1 and Shift+F1: their sounding notes lit, the
    // notes chosen in their rolls.
    editor::PlayerLinks* Players = nullptr;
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
    // The same from the program's own arguments, whose bytes name the files
    // as they stand.
    void OpenCommandLine(int argc, char** argv);
    // At closing, once the text may go: this run's working files removed.
    void FinishClosing();
    // The desktop's session is ending: unsaved text gets the question that
    // closing asks, when the session lets the window ask.  False when the
    // session should go on (the answer Cancel, or a save that failed).
    bool MaySessionEnd(bool mayAsk);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();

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
    void ShowHelp(const std::string& programFolder) override;
    void PlaceCaret(std::size_t offset) override;
    void LaunchPlayer(const std::string& program, const std::vector<std::string>& words) override;
    void LightText(const std::vector<editor::ByteRange>& parts) override;
    // Where the character of each UTF-16 unit of the text begins among its
    // bytes, the bytes' size last; made again once the text changes.
    const std::vector<std::uint32_t>& Starts() const;
    // A player's requests, in units of the text.
    void FollowPlayers();

    std::array<QWidget*, editor::kControlCount> controls_{};
    std::array<QAction*, editor::kCommandCount> actions_{};
    // How the text is written to its file.
    editor::TextForm form_;
    // The current file's name as bytes, as it was given (TextDialog.FileName
    // shows it).
    std::string currentFile_;
    mutable std::vector<std::uint32_t> starts_;
    mutable bool startsKnown_ = false;
    // While a player is being started: where each unit of the text it
    // plays begins among its bytes.
    std::optional<std::vector<std::uint32_t>> playedText_;
};
