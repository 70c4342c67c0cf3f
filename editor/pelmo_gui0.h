// The editor's one window: the MML edit box, the note and command buttons,
// the title and author fields, the menu, the file dialog and file drops.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "mmlfile.h"
#include "questions.h"
#include "workfiles.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
namespace editor {
class TReadingView;
}

// The one file dialog, used for opening and for every kind of saving.  It
// keeps the current file name and the filter last chosen.  Answer, when set,
// answers in place of a real dialog (empty for Cancel).
class TOpenDialog {
public:
    bool Execute(QWidget* parent);

    QString FileName;
    QStringList Filters{QStringLiteral("変換元ファイル(*.txt)"), QStringLiteral("すべてのファイル (*)")};
    QString SelectedFilter = Filters.front();
    std::function<std::optional<QString>(const TOpenDialog&)> Answer;
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // The application title, the caption of error boxes.
    static inline const QString kApplicationTitle = QStringLiteral("PELMO(Version1.0)");
    static inline const QString kCaption = QStringLiteral("PELMO(Version1.1)");
    // The longest dropped path read, in bytes.
    static constexpr std::size_t kLongestDroppedPath = 255;

    explicit TForm1(QWidget* parent = nullptr);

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

    QPlainTextEdit* Memo1;
    QPushButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6, *Button7, *Button8;
    QPushButton *Button9, *Button10, *Button11;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3;
    QLineEdit *Edit1, *Edit2;
    // How the text will be read: its colours and the status line.
    editor::TReadingView* Reading1;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction *Open1, *Midi1, *Save1, *Save2, *MLD2, *N1, *MLD1, *MLD3, *Sound1, *Help1;
    // Full-width letters, digits, "＋", "－" and "＝" made ASCII.
    QAction* HalfWidth1;
    TOpenDialog load1;
    // The dialog of the menu item that reads a MIDI file into a new text.
    TOpenDialog loadMidi;

    // Handlers.
    void FormCreate();
    void FormClose();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Button11Click();
    void Open1Click();
    void Midi1Click();
    void Save1Click();
    void Save2Click();
    void MLD1Click();
    // Play from the caret (Shift+F1): from the note at or behind it.
    void MLD3Click();
    // Switches the note buttons' tones on or off, and remembers the choice.
    void Sound1Click();
    // Makes every full-width letter, digit, "＋", "－" and "＝" of the text
    // its ASCII character, as one step of the edit box's undo.
    void HalfWidth1Click();
    void MLD2Click();
    void Help1Click();
    // The shell's file drop: every file in turn.  A path longer than 255
    // bytes is refused, and ends the drop as a failed read does.
    void WM_DropFiles(const QStringList& paths);
    // The program's command line: the files after the program's name are
    // opened as a drop of those files would open them.
    void OpenCommandLine(const QStringList& arguments);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void InsertText(const QString& text);
    // A note button's letter, then its tone when the sound is on.
    void InsertNote(const QString& letter);
    // The working text written and the converter started with line.
    // Nothing starts for a text with nothing to play (from the caret's byte
    // offset, when given) or too long for a WAV file: the status line or the
    // error box says so.
    void StartConverter(const std::function<std::vector<std::string>(const std::string& workFolder)>& words,
                        std::optional<std::size_t> from = std::nullopt);
    // Runs a handler's file work; an I/O error shows the error box.
    void Guarded(const std::function<void()>& work);
    void LoadFile(const std::string& path);
    // Reads a MIDI file into the edit box as a new, unsaved, changed text.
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

    editor::TextForm form_;
    // The folder of this run's working files, once chosen; empty before.
    std::string workFolder_;
    // The working text last written, known again at closing.
    editor::WrittenText written_;
};
