/*
 * Builds the editor's window from the tables of controls and commands and ties it to Core. Button
 * clicks, menu actions, drops, the command line and closing are handed to Core, while methods such
 * as LoadFile, ChooseFile and PlaceCaret do the widget side of the work. Text positions exist in
 * two forms, UTF-16 units in the text box and byte offsets in the encoded text, and Starts() is
 * the cached table that links them for the players. Files are named by bytes outside Qt's dialogs,
 * because a name need not survive the way through a QString. The constructor's order matters:
 * controls first, then what reads or watches them.
 */
#include "editor/qt/editor_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#ifndef QT_NO_SESSIONMANAGER
#include <QSessionManager>
#endif
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <exception>
#include <new>

#include "editor/core/textbytes.h"
#include "editor/core/textview.h"
#include "editor/qt/appearance.h"
#include "editor/qt/helpwindow.h"
#include "editor/qt/longlines.h"
#include "editor/qt/playerlinks.h"
#include "editor/qt/readingview.h"
#include "platform/channel.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/session.h"

namespace {

// The size is in pixels, like the control table's places, so the text does not grow out of them on
// a screen of another density. The style hint picks some serif face when none of the families is
// installed.
QFont MinchoFont(int pixelHeight)
{
    QFont font;
    // The Mincho face of Japanese Windows first, then the usual free Mincho faces.
    font.setFamilies({QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho"), QStringLiteral("IPAMincho"),
                      QStringLiteral("IPA明朝"), QStringLiteral("Noto Serif CJK JP")});
    font.setPixelSize(pixelHeight);
    font.setStyleHint(QFont::Serif);
    return font;
}

// A button that shows plainly when it has the keyboard focus, also after a
// click: the note and command buttons keep the focus, and the user must see
// where the keys go (the styles draw a focus frame only after Tab).
class FramedButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The button is painted first, so that the frame lies on top of it.
        QPushButton::paintEvent(event);
        if (!hasFocus()) return;
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrameWidth));
        painter.setBrush(Qt::NoBrush);
        const int half = kFocusFrameWidth / 2;
        // Keeps the whole stroke inside the button. With a width of 2, half is 1: left and top
        // move in by 1, right and bottom by 2, since drawRect's outline runs one pixel past the
        // rectangle on those two sides.
        painter.drawRect(rect().adjusted(half, half, -half - 1, -half - 1));
    }

private:
    static constexpr int kFocusFrameWidth = 2;
};

std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// Returns true with the choice in FileName. Cancel and an empty name both return false and leave
// FileName as it was, so the next dialog starts from the old name. Answer gets the dialog as const
// and replaces only the name; SelectedFilter changes only when the real dialog is accepted.
bool FileDialog::Execute(QWidget* parent)
{
    std::optional<QString> chosen;
    if (Answer) {
        chosen = Answer(*this);
    } else {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name may be typed: neither the file nor its folder must exist,
        // no extension is added and nothing asks before a file is replaced.
        dialog.setFileMode(QFileDialog::AnyFile);
        // The question before a replacement is put separately, through AskBeforeReplace; without
        // this option Qt could ask as well.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setNameFilters(Filters);
        dialog.selectNameFilter(SelectedFilter);
        dialog.setSizeGripEnabled(true);
        if (!FileName.isEmpty()) dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().front();
            SelectedFilter = dialog.selectedNameFilter();
        }
    }
    if (!chosen || chosen->isEmpty()) return false;
    FileName = *chosen;
    return true;
}

// Sets the replaceable services first, then builds the controls and the menu, and only then the
// parts that need them: Reading takes the text box and three number boxes, and the fixed height
// takes the menu bar's size hint.
EditorWindow::EditorWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("EditorWindow"));
    MidiDialog.Filters = {QStringLiteral("MIDIファイル(*.mid *.midi)"), QStringLiteral("すべてのファイル (*)")};
    MidiDialog.SelectedFilter = MidiDialog.Filters.front();
    ShowError = [this](const QString& caption, const QString& message) {
        QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, this);
        box.exec();
    };
    // Chooses by playedText_, which LaunchPlayer fills just for the length of this call. When it
    // is empty the program is simply started; when it is filled the program gets a channel, and
    // the table of byte offsets moves on to Players together with it.
    StartProgram = [this](const std::string& program, const std::vector<std::string>& args) {
        if (!playedText_) return platform::StartProgram(program, args);
        // A player tells what sounds and what is chosen in its roll.
        Players->Follow(platform::StartProgramWithChannel(program, args), std::move(*playedText_));
    };
    OpenWithViewer = [this](const std::string& path, std::function<void(bool shown)> answer) {
        editor::OpenWithDesktopViewer(this, path, std::move(answer));
    };
    AskSave = [this](const QString& question) {
        QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, this);
        QPushButton* save = box.addButton(QString::fromUtf8(editor::kSaveButton), QMessageBox::AcceptRole);
        QPushButton* dontSave = box.addButton(QString::fromUtf8(editor::kDontSaveButton), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QString::fromUtf8(editor::kCancelButton), QMessageBox::RejectRole);
        // Enter saves and Escape cancels. Whatever is neither of the first two buttons ends as
        // Cancel, so closing the box never throws the text away.
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save) return editor::Answer::Save;
        return box.clickedButton() == dontSave ? editor::Answer::DontSave : editor::Answer::Cancel;
    };
    AskReplace = [this](const QString& question) {
        QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, this);
        QPushButton* replace = box.addButton(QString::fromUtf8(editor::kReplaceButton), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QString::fromUtf8(editor::kCancelButton), QMessageBox::RejectRole);
        // Here Enter cancels, unlike in the box for unsaved text: replacing a file takes a
        // deliberate choice.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == replace;
    };
    setWindowTitle(kCaption);
    setWindowIcon(editor::PelmoIcon());
    // The maximize button is left out because the window has a fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Set before the menu bar's size hint is taken below, since that height depends on the font.
    setFont(MinchoFont(editor::kWindowFontHeight));
    BuildControls();
    BuildMenu();
    Reading = new editor::ReadingView(TextBox, [this] { return form_; },
                                      {{'M', NumberBox(editor::Control::TempoBox)},
                                       {'T', NumberBox(editor::Control::LengthBox)},
                                       {'O', NumberBox(editor::Control::OctaveBox)}});
    FollowPlayers();
    // The client area is 519 x 387 below the menu bar and the status line
    // under it, and cannot be resized.
    const int height = editor::kClientHeight + editor::kStatusHeight;
    centralWidget()->setFixedSize(editor::kClientWidth, height);
    setFixedSize(editor::kClientWidth, height + MenuBar->sizeHint().height());
    move(editor::kWindowLeft, editor::kWindowTop);
    // Files dropped anywhere on the window are read, also over the controls
    // that take dropped text themselves.
    setAcceptDrops(true);
    // findChildren lists the widgets that exist now, so this has to follow the building of
    // controls, menu and reading view. A widget added later does not get the filter by itself.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The folder of the running program file, with one separator appended.
    Core.Setup(platform::path::FolderWithSeparator(Bytes(QCoreApplication::applicationFilePath())),
               platform::SettingsFolder(false));
    // A change of the text shows the file's line again in place of a word
    // of the status line's.
    connect(TextBox->document(), &QTextDocument::contentsChanged, this, [this] { Core.ShowFile(); });
#ifndef QT_NO_SESSIONMANAGER
    // The session's end (logging out, shutting down) asks before unsaved
    // text is lost, as closing the window does.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Leave to interact is fetched before any box may open and given back by release() once
        // the answer is there. Without leave, MaySessionEnd returns true, so the session's end is
        // cancelled only after the user was really asked.
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
            const bool mayAsk = manager.allowsInteraction();
            const bool may = MaySessionEnd(mayAsk);
            if (mayAsk) manager.release();
            if (!may) manager.cancel();
        });
    }
#endif
    // contentsChanged comes only with a change, so the status line's first text is asked for here.
    Core.ShowFile();
    TextBox->setFocus();
}

// Makes one widget for each row of kControls and keeps it in controls_ under the same index.
// Widget() and the Tab order rest on these equal indices, so a row and its widget must not be
// moved apart.
void EditorWindow::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    QStringList hundred;
    // Three digits with leading zeros: 7 becomes "007" and 100 stays "100".
    for (int i = 1; i <= 100; ++i) hundred << QString::asprintf("%03d", i);
    for (std::size_t i = 0; i < editor::kControlCount; ++i) {
        const editor::ControlEntry& entry = editor::kControls[i];
        const QString text = QString::fromUtf8(entry.text);
        // Each kind must set this, because it is used without a check right after the switch.
        QWidget* made = nullptr;
        switch (entry.kind) {
        case editor::ControlKind::TextBox: {
            auto* box = new QPlainTextEdit(client);
            box->setFont(editor::TextFont(editor::kTextFontHeight));
            editor::KeepLongLinesQuick(box);
            box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Tab leaves the text box for the next control instead of typing a tab character.
            box->setTabChangesFocus(true);
            box->viewport()->installEventFilter(this);
            TextBox = box;
            made = box;
            break;
        }
        case editor::ControlKind::Button: {
            auto* button = new FramedButton(text, client);
            connect(button, &QPushButton::clicked, this, [this, control = entry.control] { Core.Press(control); });
            made = button;
            break;
        }
        case editor::ControlKind::NumberBox: {
            auto* box = new QComboBox(client);
            box->setEditable(true);
            // Without this, Enter in the box would add the typed text to its list.
            box->setInsertPolicy(QComboBox::NoInsert);
            if (entry.hundredItems) box->addItems(hundred);
            box->setEditText(text);
            made = box;
            break;
        }
        case editor::ControlKind::Field:
            made = new QLineEdit(text, client);
            break;
        }
        made->setObjectName(QString::fromLatin1(editor::ControlName(entry.control)));
        made->setGeometry(entry.place.left, entry.place.top, entry.place.width, entry.place.height);
        if (entry.hint) made->setToolTip(QString::fromUtf8(entry.hint));
        controls_[i] = made;
    }
    // Tab follows the table.
    for (std::size_t i = 0; i + 1 < editor::kControlCount; ++i) setTabOrder(controls_[i], controls_[i + 1]);
}

// Looks the control up in the table and returns the widget at the same index, or null for a
// control the table does not hold.
QWidget* EditorWindow::Widget(editor::Control control) const
{
    for (std::size_t i = 0; i < editor::kControlCount; ++i)
        if (editor::kControls[i].control == control) return controls_[i];
    return nullptr;
}

// Null when the control is of another kind, as the cast fails. NumberBox and Field work the same
// way, and ControlText uses that to find out which kind it has.
QPushButton* EditorWindow::Button(editor::Control control) const
{
    return qobject_cast<QPushButton*>(Widget(control));
}

QComboBox* EditorWindow::NumberBox(editor::Control control) const
{
    return qobject_cast<QComboBox*>(Widget(control));
}

QLineEdit* EditorWindow::Field(editor::Control control) const
{
    return qobject_cast<QLineEdit*>(Widget(control));
}

QAction* EditorWindow::Action(editor::Command command) const
{
    for (std::size_t i = 0; i < editor::kCommandCount; ++i)
        if (editor::kCommands[i].command == command) return actions_[i];
    return nullptr;
}

namespace {

QKeySequence KeyOf(editor::Key key)
{
    switch (key) {
    case editor::Key::CtrlS: return QKeySequence(Qt::CTRL | Qt::Key_S);
    case editor::Key::F1: return QKeySequence(Qt::Key_F1);
    case editor::Key::ShiftF1: return QKeySequence(Qt::SHIFT | Qt::Key_F1);
    case editor::Key::None: break;
    }
    return {};
}

}  // namespace

// Makes one action for each row of kCommands, kept in actions_ under the same index for Action()
// to find. A row goes either on the menu bar itself or into the file menu, and every action ends
// in Run with its own command.
void EditorWindow::BuildMenu()
{
    MenuBar = menuBar();
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    FileMenu = MenuBar->addMenu(QString::fromUtf8(editor::kFileMenuCaption));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    for (std::size_t i = 0; i < editor::kCommandCount; ++i) {
        const editor::CommandEntry& entry = editor::kCommands[i];
        const QString caption = QString::fromUtf8(entry.caption);
        if (entry.separatorBefore) FileMenu->addSeparator();
        QAction* action = entry.onMenuBar ? MenuBar->addAction(caption) : FileMenu->addAction(caption);
        connect(action, &QAction::triggered, this, [this, command = entry.command] { Run(command); });
        if (entry.key != editor::Key::None) {
            action->setShortcut(KeyOf(entry.key));
            // The keys work wherever the focus is, a field's included.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        action->setCheckable(entry.checkable);
        actions_[i] = action;
    }

    // Ctrl+Z (and redo) reach the text box while a button has the focus, so
    // that an insertion from a button can be taken back; a field with the
    // focus answers them itself.
    auto* undo = new QAction(this);
    undo->setShortcuts(QKeySequence::Undo);
    connect(undo, &QAction::triggered, this, [this] { TextBox->undo(); });
    auto* redo = new QAction(this);
    redo->setShortcuts(QKeySequence::Redo);
    connect(redo, &QAction::triggered, this, [this] { TextBox->redo(); });
    // A shortcut answers only once its action belongs to a widget, and these two are in no menu.
    addActions({undo, redo});
}

void EditorWindow::Run(editor::Command command)
{
    Core.Run(command);
}

void EditorWindow::OpenDroppedFiles(const QStringList& paths)
{
    std::vector<std::string> files;
    for (const QString& p : paths) files.push_back(Bytes(p));
    Core.OpenFiles(files);
}

void EditorWindow::OpenCommandLine(const QStringList& arguments)
{
    // The first argument is the program's own name, so a list of one opens nothing.
    if (arguments.size() > 1) OpenDroppedFiles(arguments.mid(1));
}

// Takes the names from argv without a QString in between. The start is argv plus the smaller of
// argc and 1: with argc 3 two names are read, with argc 1 or 0 none, and the start never lies
// behind the end.
void EditorWindow::OpenCommandLine(int argc, char** argv)
{
    // The names' bytes as they stand: a name in another encoding than the
    // locale's (a Shift-JIS name from Windows) still names its file.
    std::vector<std::string> files(argv + std::min(argc, 1), argv + argc);
    if (!files.empty()) Core.OpenFiles(files);
}

void EditorWindow::FinishClosing()
{
    Core.Closing();
}

bool EditorWindow::MaySessionEnd(bool mayAsk)
{
    // Without leave to ask, nothing can be saved: the session is let go.
    return !mayAsk || Core.MayClose();
}

std::string EditorWindow::TextBytes() const
{
    // The raw text has one unit for each position of a text cursor and keeps characters that
    // toPlainText() would change, such as no-break spaces. Use it wherever positions or saved
    // bytes are worked out.
    return editor::EncodeMmlText(TextBox->document()->toRawText(), form_);
}

// Where text is selected this is the start of the selection, not the end the caret stands at.
std::size_t EditorWindow::CaretOffset() const
{
    return editor::EncodedOffset(TextBox->document()->toRawText(), TextBox->textCursor().selectionStart(), form_);
}

void EditorWindow::InsertAtCaret(const std::string& text)
{
    // One step of the text box's undo; the focus stays where it is.
    QTextCursor cursor = TextBox->textCursor();
    cursor.beginEditBlock();
    // Selected text is replaced by the insertion.
    cursor.insertText(QString::fromUtf8(text));
    cursor.endEditBlock();
    // textCursor() gave a copy; setting it back puts the box's own caret behind the inserted text.
    TextBox->setTextCursor(cursor);
}

// Tries the kinds in turn, number box and then field. A button or the text box gives an empty
// string.
std::string EditorWindow::ControlText(editor::Control control) const
{
    if (QComboBox* box = NumberBox(control)) return box->currentText().toStdString();
    if (QLineEdit* field = Field(control)) return field->text().toStdString();
    return {};
}

bool EditorWindow::Changed() const
{
    return TextBox->document()->isModified();
}

void EditorWindow::LoadFile(const std::string& path)
{
    // Read completely before the box is touched: when reading throws, the old text and its form
    // are still there.
    const editor::MmlText loaded = editor::ReadMmlFile(path);
    TextBox->setPlainText(loaded.text);
    form_ = loaded.form;
}

void EditorWindow::ShowNewText(const std::string& text, const std::string&)
{
    const editor::MmlText made = editor::DecodeMmlText(text);
    TextBox->setPlainText(made.text);
    form_ = made.form;
    // Must come after setPlainText, which leaves the document unmodified. ShowEmptyText clears the
    // mark again, so an empty new text does not count as changed.
    TextBox->document()->setModified(true);
}

void EditorWindow::ShowEmptyText()
{
    ShowNewText("", "");
    TextBox->document()->setModified(false);
}

void EditorWindow::SaveFile(const std::string& path)
{
    editor::WriteMmlFile(path, TextBox->document()->toRawText(), form_);
    // Reached only when the writing did not throw, so after a failed save the text still counts as
    // changed.
    TextBox->document()->setModified(false);
}

void EditorWindow::MakeHalfWidth()
{
    QTextDocument* document = TextBox->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Taken once, before the first replacement, and still right for the whole loop because no
    // replacement changes the length.
    const QString text = document->toRawText();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Zero means that the character has no ASCII form here and stays. For a full-width "Ａ" at
        // index 2, the cursor selects from 2 to 3 and "A" takes its place.
        const char half = editor::HalfWidthOf(static_cast<char32_t>(text[i].unicode()));
        if (!half) continue;
        // One character for one: the positions after it stay.
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(i + 1), QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::fromLatin1(half)));
    }
    cursor.endEditBlock();
    Reading->Refresh();
}

std::string EditorWindow::CurrentFile() const
{
    // The name's own bytes while the dialog still shows that name: a name
    // that is no text in the locale's encoding does not come back from it.
    if (!currentFile_.empty() && TextDialog.FileName == QFile::decodeName(QByteArray::fromStdString(currentFile_)))
        return currentFile_;
    return Bytes(TextDialog.FileName);
}

// Sets the bytes and the dialog's name together, so that CurrentFile finds them equal and returns
// the bytes. A name chosen later in the dialog changes TextDialog.FileName alone; the two then
// differ, and CurrentFile encodes the new name.
void EditorWindow::SetCurrentFile(const std::string& path)
{
    currentFile_ = path;
    TextDialog.FileName = QFile::decodeName(QByteArray::fromStdString(path));
}

std::optional<std::string> EditorWindow::ChooseFile(editor::FileChoice choice)
{
    // The MIDI dialog keeps a name of its own, so choosing a MIDI file does not change the current
    // text file's name.
    FileDialog& dialog = choice == editor::FileChoice::Midi ? MidiDialog : TextDialog;
    if (!dialog.Execute(this)) return std::nullopt;
    // The current file kept in the dialog keeps its own bytes.
    if (&dialog == &TextDialog) return CurrentFile();
    return Bytes(dialog.FileName);
}

editor::Answer EditorWindow::AskBeforeDiscard(const std::string& question)
{
    return AskSave(QString::fromStdString(question));
}

bool EditorWindow::AskBeforeReplace(const std::string& question)
{
    return AskReplace(QString::fromStdString(question));
}

void EditorWindow::ShowErrorBox(const std::string& message)
{
    ShowError(kApplicationTitle, QString::fromUtf8(message));
}

// Finds the wording by the exception's type. The encoding of what() differs: for ENotText it is
// read as UTF-8, for an unknown exception as the locale's. A new exception type with UTF-8 text
// needs its own branch, or its message may come out garbled.
void EditorWindow::ShowFailure(const std::exception& failure)
{
    QString message;
    if (const auto* io = dynamic_cast<const platform::EInOutError*>(&failure)) {
        message = editor::ErrorText(*io);
    } else if (const auto* long_ = dynamic_cast<const editor::EPathTooLong*>(&failure)) {
        message = QStringLiteral("ファイル \"%1\" を開けません: パスが %2 バイトを超えています")
                      .arg(QFile::decodeName(QByteArray::fromStdString(long_->path)))
                      .arg(long_->limit);
    } else if (const auto* refused = dynamic_cast<const editor::ERefusedName*>(&failure)) {
        message = editor::RefusedNameText(QFile::decodeName(QByteArray::fromStdString(refused->path)),
                                          QString::fromStdString(refused->extension));
    } else if (dynamic_cast<const editor::ENotText*>(&failure)) {
        message = QString::fromUtf8(failure.what());
    } else if (dynamic_cast<const std::bad_alloc*>(&failure)) {
        message = QStringLiteral("メモリが足りません。");
    } else {
        message = QString::fromLocal8Bit(failure.what());
    }
    ShowError(kApplicationTitle, message);
}

void EditorWindow::ShowFileLine(const std::string& line)
{
    Reading->ShowFile(QString::fromStdString(line));
}

void EditorWindow::ShowSoundChoice(bool on)
{
    // setChecked does not send triggered, the signal the menu's actions are connected to, so
    // showing the choice does not run the command again.
    Action(editor::Command::Sound)->setChecked(on);
}

void EditorWindow::Launch(const std::string& program, const std::vector<std::string>& words)
{
    StartProgram(program, words);
}

void EditorWindow::ShowHelp(const std::string& programFolder)
{
    const std::string readme = programFolder + "readme.txt";
    // Read first: a help file that is missing is named in the error box.
    const QString text = editor::ReadMmlFile(readme).text;
    // The answer may come after this method has returned, so the text is captured by value. It is
    // shown in the editor's own help window when the viewer did not show the file.
    OpenWithViewer(readme, [this, text](bool shown) {
        if (!shown) editor::ShowHelpWindow(this, QStringLiteral("ヘルプ - readme.txt"), text);
    });
}

void EditorWindow::PlaceCaret(std::size_t offset)
{
    // The character whose bytes hold offset.
    const QString text = TextBox->document()->toRawText();
    std::vector<std::uint32_t> starts;
    editor::EncodeMmlText(text, form_, starts);
    // The first start behind offset, less one, is the character wanted. With starts 0, 3 and 4,
    // offset 2 finds the 3 at index 1 and gives position 0; offset 3 finds the 4 at index 2 and
    // gives position 1.
    const auto at = std::upper_bound(starts.begin(), starts.end(), static_cast<std::uint32_t>(offset));
    const int position = static_cast<int>(std::max<std::ptrdiff_t>(at - starts.begin() - 1, 0));
    QTextCursor cursor = TextBox->textCursor();
    // Held to the end of the text, as setPosition refuses a position outside the document.
    cursor.setPosition(std::min(position, static_cast<int>(text.size())));
    TextBox->setTextCursor(cursor);
    TextBox->ensureCursorVisible();
}

// The byte offset of each unit's character, encoded anew only when asked for after a change. The
// reference leads to the cache itself, which a later call refills once the text has changed; who
// needs the offsets longer must copy them, as LaunchPlayer does.
const std::vector<std::uint32_t>& EditorWindow::Starts() const
{
    if (!startsKnown_) {
        starts_.clear();
        editor::EncodeMmlText(TextBox->document()->toRawText(), form_, starts_);
        startsKnown_ = true;
    }
    return starts_;
}

// Translates between the players, who speak of units, and Core, which takes byte offsets. Each
// request asks for the offsets when it arrives, so it is measured against the text as it stands
// then.
void EditorWindow::FollowPlayers()
{
    // Known again once asked for after a change: before the players hear
    // of it.
    connect(TextBox->document(), &QTextDocument::contentsChange, this, [this] { startsKnown_ = false; });
    // A unit behind the last entry gets the last entry: with starts 0, 3 and 4, unit 9 gives byte
    // 4.
    auto byteOf = [this](std::size_t unit) { return Starts()[std::min(unit, Starts().size() - 1)]; };
    editor::PlayerRequests requests;
    requests.light = [this, byteOf](const std::vector<editor::UnitRange>& notes) {
        std::vector<editor::ByteRange> parts;
        for (const editor::UnitRange& n : notes) parts.push_back({byteOf(n.begin), byteOf(n.end)});
        Core.Light(parts);
    };
    requests.caret = [this, byteOf](std::size_t unit) {
        Core.GoTo(byteOf(unit));
        // raise() alone does not bring back a minimized window, so it is shown first.
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        TextBox->setFocus();
    };
    requests.playFrom = [this, byteOf](std::size_t unit) {
        Core.GoTo(byteOf(unit));
        Core.PlayFrom(byteOf(unit));
    };
    requests.ended = [this] { Core.PlayersEnded(); };
    // Made after the connect above: Qt calls the slots of a signal in the order of their
    // connection, so a slot connected in here runs when startsKnown_ is already cleared.
    Players = new editor::PlayerLinks(TextBox, requests);
}

// Starts a program as a player. The offsets are copied into playedText_ so that the player is
// followed by the text it was started with, whatever is typed afterwards.
void EditorWindow::LaunchPlayer(const std::string& program, const std::vector<std::string>& words)
{
    playedText_ = Starts();
    // Empties playedText_ on every way out, also when StartProgram throws or a replaced service
    // never looks at it. Left filled, it would make the next plain Launch pass for a player.
    struct Started {
        std::optional<std::vector<std::uint32_t>>& text;
        ~Started() { text.reset(); }
    } started{playedText_};
    StartProgram(program, words);
}

// Turns byte ranges back into unit ranges for the reading view. With starts 0, 2 and 3, the bytes
// from 0 up to 3 become the units from 0 up to 2: the last byte, 2, lies in unit 1, and one is
// added for the open end.
void EditorWindow::LightText(const std::vector<editor::ByteRange>& parts)
{
    const std::vector<std::uint32_t>& starts = Starts();
    // The unit whose character holds a byte.
    auto unitOf = [&](std::size_t byte) {
        const auto at = std::upper_bound(starts.begin(), starts.end(), static_cast<std::uint32_t>(byte));
        return static_cast<std::size_t>(std::max<std::ptrdiff_t>(at - starts.begin() - 1, 0));
    };
    std::vector<std::pair<std::size_t, std::size_t>> units;
    // An empty range is left out, since its last byte would lie before its first.
    for (const editor::ByteRange& p : parts)
        if (p.end > p.begin) units.emplace_back(unitOf(p.begin), unitOf(p.end - 1) + 1);
    Reading->Light(units);
    // Only the first range is brought into view.
    if (!units.empty()) editor::BringIntoView(TextBox, units.front().first);
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // A refused close leaves the window open and must not reach Core.Closing(), which is called
    // only once the window may really go.
    if (!Core.MayClose()) {
        event->ignore();
        return;
    }
    Core.Closing();
    event->accept();
}

namespace {

// The paths of the local files dropped, as bytes: the URL's own bytes, also
// where they are no UTF-8.
std::vector<std::string> DroppedFiles(const QMimeData* mime)
{
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls()) return files;
    // A URL without a host has its path decoded straight to bytes: "%83%65.txt" gives the bytes 83
    // and 65 (hexadecimal), then ".txt". A file URL with a host, such as a network share, goes
    // through toLocalFile, because the path alone would lose the host's name. Other URLs are
    // skipped.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && url.host().isEmpty())
            files.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString());
        else if (url.isLocalFile())
            files.push_back(Bytes(url.toLocalFile()));
    return files;
}

}  // namespace

void EditorWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (files.empty()) return;
    event->acceptProposedAction();
    Core.OpenFiles(files);
}

// Sees the events of the child widgets before they do; returning true keeps an event from its
// widget. Keys are taken only from the text box, drags and drops from any child.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TextBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        // Swallows a key that has text when TypesIntoText refuses its Alt and Ctrl state. Keys
        // without text, such as the arrows, are not stopped here.
        if (!key->text().isEmpty() &&
            !editor::TypesIntoText(held & Qt::AltModifier, held & Qt::ControlModifier))
            return true;
        // Only a bare Escape stops the playing; with a modifier held the key goes on to the text
        // box.
        if (key->key() == Qt::Key_Escape && held == Qt::NoModifier) {
            Core.StopPlaying();
            return true;
        }
    }
    // Files dropped on a control reach the window's drop handler; dropped
    // text still goes to the control.
    if (watched != this && watched->isWidgetType()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Fits both event types, as QDragEnterEvent is derived from QDragMoveEvent. Moves are
            // answered too, or the control under the pointer could still turn the files away.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!DroppedFiles(drag->mimeData()).empty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> files = DroppedFiles(drop->mimeData());
            if (!files.empty()) {
                drop->acceptProposedAction();
                Core.OpenFiles(files);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
