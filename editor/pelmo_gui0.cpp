/*
 * Runs the editor's window: it builds the controls, moves text between files and the edit box, and
 * hands the text to the converter as a separate program. Opening, importing, dropping and closing
 * first pass through MayDiscard, which can save by the same path as the save commands. These paths
 * share load1.FileName, the document's modified flag and form_. Playing encodes the text, has it
 * checked, chooses a working folder, writes the text there and only then starts the converter.
 * Guarded turns exceptions from loading, saving and starting programs into error boxes.
 */
#include "pelmo_gui0.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <exception>
#include <new>

#include "appearance.h"
#include "helpwindow.h"
#include "sounding.h"
#include "launch.h"
#include "longlines.h"
#include "midiopen.h"
#include "platform/folders.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/session.h"
#include "readingview.h"
#include "text_names.h"
#include "textbytes.h"
#include "textview.h"
#include "workfolder.h"

namespace {

QFont MinchoFont(int pixelHeight)
{
    QFont font;
    // The Mincho face of Japanese Windows first, then the usual free Mincho faces.
    font.setFamilies({QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho"), QStringLiteral("IPAMincho"),
                      QStringLiteral("IPA明朝"), QStringLiteral("Noto Serif CJK JP")});
    // Pixels match the fixed pixel geometry of the controls; a point size would vary with the
    // screen's resolution.
    font.setPixelSize(pixelHeight);
    font.setStyleHint(QFont::Serif);
    return font;
}

// Gives a path in the byte form Qt uses for file names on this system, for the functions that take
// a std::string path.
std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// Serves for opening and, through ChooseSaveName, for naming a file to save, so the question about
// replacing is left to that caller. Answer, when set, takes the place of the dialog and is handed
// this object. FileName is overwritten only by a non-empty choice; after a cancel this function
// leaves it alone.
bool TOpenDialog::Execute(QWidget* parent)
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
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setNameFilters(Filters);
        dialog.selectNameFilter(SelectedFilter);
        dialog.setSizeGripEnabled(true);
        if (!FileName.isEmpty()) dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().front();
            // Kept so that the next call starts with the filter used last.
            SelectedFilter = dialog.selectedNameFilter();
        }
    }
    if (!chosen || chosen->isEmpty()) return false;
    FileName = *chosen;
    return true;
}

// The order of the steps matters. Reading1 needs Memo1 and the combo boxes, FormCreate needs
// Sound1 and all the widgets in place, and ShowFile needs Reading1. Boxes, program starts and the
// viewer are held in callable members, so replacing one changes that step without touching the
// handlers.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    loadMidi.Filters = {QStringLiteral("MIDIファイル(*.mid *.midi)"), QStringLiteral("すべてのファイル (*)")};
    loadMidi.SelectedFilter = loadMidi.Filters.front();
    ShowError = [this](const QString& caption, const QString& message) {
        QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, this);
        box.exec();
    };
    StartProgram = [](const std::string& program, const std::vector<std::string>& args) {
        platform::StartProgram(program, args);
    };
    OpenWithViewer = [this](const std::string& path, std::function<void(bool shown)> answer) {
        editor::OpenWithDesktopViewer(this, path, std::move(answer));
    };
    AskSave = [this](const QString& question) {
        QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, this);
        QPushButton* save = box.addButton(QString::fromUtf8(editor::kSaveButton), QMessageBox::AcceptRole);
        QPushButton* dontSave = box.addButton(QString::fromUtf8(editor::kDontSaveButton), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(QString::fromUtf8(editor::kCancelButton), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        // Escape and the closing of the box count as Cancel.
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save) return editor::Answer::Save;
        // Whatever is neither Save nor DontSave comes out as Cancel, so the text is not given up
        // without a clear answer.
        return box.clickedButton() == dontSave ? editor::Answer::DontSave : editor::Answer::Cancel;
    };
    AskReplace = [this](const QString& question) {
        QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, this);
        QPushButton* replace = box.addButton(QString::fromUtf8(editor::kReplaceButton), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QString::fromUtf8(editor::kCancelButton), QMessageBox::RejectRole);
        // Enter cancels here, unlike in the save question, because agreeing overwrites a file.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == replace;
    };
    FolderWritable = editor::FolderFitForWorkingFiles;
    setWindowTitle(kCaption);
    setWindowIcon(editor::PelmoIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(MinchoFont(13));
    BuildControls();
    BuildMenu();
    // The lambda reads form_ at each call, so the view sees the value of the text loaded last, not
    // the one at construction.
    Reading1 = new editor::TReadingView(Memo1, [this] { return form_; },
                                        {{'M', ComboBox1}, {'T', ComboBox2}, {'O', ComboBox3}});
    // The client area is 519 x 387 below the menu bar and the status line
    // under it, and cannot be resized.
    const int height = 387 + editor::kStatusHeight;
    centralWidget()->setFixedSize(519, height);
    // BuildMenu must have run by now: it sets MainMenu1, and the bar's height depends on its
    // entries and font.
    setFixedSize(519, height + MainMenu1->sizeHint().height());
    move(192, 109);
    FormCreate();
    // A change of the text shows the file's line again in place of a word
    // of the status line's.
    connect(Memo1->document(), &QTextDocument::contentsChanged, this, &TForm1::ShowFile);
    ShowFile();
    Memo1->setFocus();
}

void TForm1::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    auto place = [](QWidget* w, const char* name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(left, top, width, height);
    };

    Memo1 = new QPlainTextEdit(client);
    place(Memo1, "Memo1", 8, 72, 505, 305);
    Memo1->setFont(editor::TextFont(19));
    editor::KeepLongLinesQuick(Memo1);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus on instead of entering a tab character; the order is set at the end of
    // this function.
    Memo1->setTabChangesFocus(true);
    // Drag and drop events over a scroll area go to its viewport rather than to Memo1 itself, so
    // eventFilter has to watch both.
    Memo1->viewport()->installEventFilter(this);

    // One row for each button: the member to fill, its object name, its caption and its handler,
    // so that one loop can make and connect them all.
    struct NoteButton {
        QPushButton** field;
        const char* name;
        const char* caption;
        void (TForm1::*handler)();
    };
    const NoteButton notes[] = {
        {&Button1, "Button1", "ド", &TForm1::Button1Click}, {&Button2, "Button2", "レ", &TForm1::Button2Click},
        {&Button3, "Button3", "ミ", &TForm1::Button3Click}, {&Button4, "Button4", "ファ", &TForm1::Button4Click},
        {&Button5, "Button5", "ソ", &TForm1::Button5Click}, {&Button6, "Button6", "ラ", &TForm1::Button6Click},
        {&Button7, "Button7", "シ", &TForm1::Button7Click}, {&Button8, "Button8", "休", &TForm1::Button8Click},
    };
    // Buttons 33 wide at a step of 40 leave gaps of 7: they start at 16, 56, 96 and so on up to
    // 296.
    int left = 16;
    for (const auto& n : notes) {
        *n.field = new QPushButton(QString::fromUtf8(n.caption), client);
        place(*n.field, n.name, left, 40, 33, 25);
        connect(*n.field, &QPushButton::clicked, this, n.handler);
        left += 40;
    }

    QStringList hundred;
    // Zero-padded to three digits, "001" to "100". The box's text goes into the MML unchanged, so
    // the starting value inserts "M050" or "T050".
    for (int i = 1; i <= 100; ++i) hundred << QString::asprintf("%03d", i);
    auto combo = [&](const char* name, int leftAt, const QString& text, const QStringList& items,
                     const QString& hint) {
        auto* box = new QComboBox(client);
        place(box, name, leftAt, 8, 65, 21);
        box->setEditable(true);
        // A value typed by hand can be used but does not join the list.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(items);
        box->setEditText(text);
        box->setToolTip(hint);
        return box;
    };
    ComboBox1 = combo("ComboBox1", 8, QStringLiteral("050"), hundred, QStringLiteral("曲の速さ"));
    ComboBox2 = combo("ComboBox2", 120, QStringLiteral("050"), hundred, QStringLiteral("音の長さ"));

    // The first parameter is a reference to the member pointer, so the button is stored in the
    // form as well as placed and connected.
    auto command = [&](QPushButton*& field, const char* name, int leftAt, const char* caption, const QString& hint,
                       void (TForm1::*handler)()) {
        field = new QPushButton(QString::fromLatin1(caption), client);
        place(field, name, leftAt, 8, 33, 25);
        field->setToolTip(hint);
        connect(field, &QPushButton::clicked, this, handler);
    };
    command(Button9, "Button9", 80, "M", QStringLiteral("曲の速さ"), &TForm1::Button9Click);
    command(Button10, "Button10", 192, "T", QStringLiteral("音の長さ"), &TForm1::Button10Click);

    auto field = [&](const char* name, int top, const QString& text) {
        auto* edit = new QLineEdit(text, client);
        place(edit, name, 344, top, 169, 21);
        // The starting text doubles as the hint, which still tells what the field is for once the
        // user has typed over it. Until then Title() and Author() return that starting text.
        edit->setToolTip(text);
        return edit;
    };
    Edit1 = field("Edit1", 8, QStringLiteral("タイトル"));
    Edit2 = field("Edit2", 40, QStringLiteral("作者"));

    ComboBox3 = combo("ComboBox3", 232, QStringLiteral("4"), {}, QStringLiteral("オクターブ"));
    command(Button11, "Button11", 304, "O", QStringLiteral("オクターブ"), &TForm1::Button11Click);

    const QList<QWidget*> tabOrder = {Memo1,   Button1, Button2,   Button3,  Button4, Button5,
                                      Button6, Button7, Button8,   ComboBox1, ComboBox2, Button9,
                                      Button10, Edit1,  Edit2,     ComboBox3, Button11};
    // setTabOrder links two widgets at a time, so the chain is made from neighbouring pairs.
    for (int i = 0; i + 1 < tabOrder.size(); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

void TForm1::BuildMenu()
{
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("ファイル"));
    File1->setObjectName(QStringLiteral("File1"));
    auto item = [&](const char* name, const QString& caption, void (TForm1::*handler)()) {
        QAction* a = File1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    Open1 = item("Open1", QStringLiteral("開く"), &TForm1::Open1Click);
    Midi1 = item("Midi1", QStringLiteral("MIDIファイルを読み込む"), &TForm1::Midi1Click);
    Save1 = item("Save1", QStringLiteral("保存"), &TForm1::Save1Click);
    Save2 = item("Save2", QStringLiteral("上書き保存"), &TForm1::Save2Click);
    Save2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    MLD2 = item("MLD2", QStringLiteral("保存＋MLD作成＋WAV作成"), &TForm1::MLD2Click);
    N1 = File1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    MLD1 = item("MLD1", QStringLiteral("編集中をWAV演奏"), &TForm1::MLD1Click);
    MLD1->setShortcut(QKeySequence(Qt::Key_F1));
    MLD3 = item("MLD3", QStringLiteral("カーソル位置から演奏"), &TForm1::MLD3Click);
    MLD3->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    Sound1 = item("Sound1", QStringLiteral("音符ボタンで音を鳴らす"), &TForm1::Sound1Click);
    Sound1->setCheckable(true);
    File1->addSeparator();
    HalfWidth1 = item("HalfWidth1", QStringLiteral("全角の英数字を半角にする"), &TForm1::HalfWidth1Click);
    // The application-wide context means these shortcuts do not depend on the form being the
    // active window.
    for (QAction* a : {Save2, MLD1, MLD3}) a->setShortcutContext(Qt::ApplicationShortcut);
    Help1 = MainMenu1->addAction(QStringLiteral("ヘルプ"));
    Help1->setObjectName(QStringLiteral("Help1"));
    connect(Help1, &QAction::triggered, this, &TForm1::Help1Click);

    // Ctrl+Z (and redo) reach the edit box while a button has the focus, so
    // that an insertion from a button can be taken back; a field with the
    // focus answers them itself.
    auto* undo = new QAction(this);
    undo->setShortcuts(QKeySequence::Undo);
    connect(undo, &QAction::triggered, this, [this] { Memo1->undo(); });
    auto* redo = new QAction(this);
    redo->setShortcuts(QKeySequence::Redo);
    connect(redo, &QAction::triggered, this, [this] { Memo1->redo(); });
    addActions({undo, redo});
}

// Must follow BuildControls and BuildMenu, since it works on the widgets that exist at this
// moment.
void TForm1::FormCreate()
{
    // The folder of the running program file, with one separator appended.
    const std::string program = Bytes(QCoreApplication::applicationFilePath());
    ProgramFolder = platform::path::FolderWithSeparator(program);
    // Files dropped anywhere on the window are read, also over the controls
    // that take dropped text themselves.
    setAcceptDrops(true);
    // A widget created after this loop is not watched, and files dropped on it would not reach
    // eventFilter unless it gets the filter too.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    SettingsFolder = platform::SettingsFolder(false);
    SoundOn = editor::ReadSoundSetting(SettingsFolder);
    // setChecked does not raise triggered, so restoring the setting does not run Sound1Click and
    // write it back.
    Sound1->setChecked(SoundOn);
}

void TForm1::InsertText(const QString& text)
{
    // Replaces the selection, or goes in at the caret, as one step of the
    // edit box's undo; the focus stays where it is.
    QTextCursor cursor = Memo1->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    // textCursor() returned a copy. Setting it back leaves the edit box's own caret behind the new
    // text, where InsertNote looks for the letter.
    Memo1->setTextCursor(cursor);
}

// The letter goes in whether or not sound is on; the tone is an extra that can fail without taking
// the letter back.
void TForm1::InsertNote(const QString& letter)
{
    InsertText(letter);
    if (!SoundOn) return;
    // The tone the text gives the letter where it now stands.
    const QString text = Memo1->document()->toRawText();
    // The caret stands just behind the letter: in "O4C" it is at 3, and the letter is at 2.
    const int at = Memo1->textCursor().position() - 1;
    std::vector<std::uint32_t> starts;
    const std::string bytes = editor::EncodeMmlText(text, form_, starts);
    // starts is indexed by character and yields the place in bytes, because the two counts differ:
    // behind one kana, three bytes in UTF-8, the letter is character 1 but byte 3. The max keeps a
    // negative position from becoming a huge index.
    const auto tone = editor::ToneAt(bytes, starts[static_cast<std::size_t>(std::max(at, 0))]);
    if (!tone) return;
    Guarded([&] { StartProgram(ProgramFolder + editor::kConverterFile, editor::ToneArguments(*tone)); });
}

void TForm1::Button1Click() { InsertNote(QStringLiteral("C")); }
void TForm1::Button2Click() { InsertNote(QStringLiteral("D")); }
void TForm1::Button3Click() { InsertNote(QStringLiteral("E")); }
void TForm1::Button4Click() { InsertNote(QStringLiteral("F")); }
void TForm1::Button5Click() { InsertNote(QStringLiteral("G")); }
void TForm1::Button6Click() { InsertNote(QStringLiteral("A")); }
void TForm1::Button7Click() { InsertNote(QStringLiteral("B")); }
// R goes straight to InsertText, so no tone is looked up or started for it.
void TForm1::Button8Click() { InsertText(QStringLiteral("R")); }
void TForm1::Button9Click() { InsertText(QStringLiteral("M") + ComboBox1->currentText()); }
void TForm1::Button10Click() { InsertText(QStringLiteral("T") + ComboBox2->currentText()); }
void TForm1::Button11Click() { InsertText(QStringLiteral("O") + ComboBox3->currentText()); }

// Runs work and returns normally even when it threw a standard exception, so a caller that must
// know the outcome sets a flag as the last step of work. The handler for std::bad_alloc has to
// stand before the one for std::exception, its base, or its own message would never be shown.
void TForm1::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const platform::EInOutError& e) {
        ShowError(kApplicationTitle, editor::ErrorText(e));
    } catch (const editor::ENotText& e) {
        ShowError(kApplicationTitle, QString::fromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        // No failure of a handler ends the program, nor loses the text.
        ShowError(kApplicationTitle, QStringLiteral("メモリが足りません。"));
    } catch (const std::exception& e) {
        // The text of a general exception is read in the locale's encoding, whereas ENotText
        // carries UTF-8.
        ShowError(kApplicationTitle, QString::fromLocal8Bit(e.what()));
    }
}

// The file is read and decoded before the edit box is touched, so a failure leaves the old text
// and form_ in place. setPlainText clears the undo history and the modified flag. Setting
// load1.FileName is the caller's part.
void TForm1::LoadFile(const std::string& path)
{
    const editor::MmlText loaded = editor::ReadMmlFile(path);
    Memo1->setPlainText(loaded.text);
    form_ = loaded.form;
}

void TForm1::ImportMidi(const std::string& path)
{
    const editor::MmlText made = editor::DecodeMmlText(editor::ReadMidiAsText(path).text);
    Memo1->setPlainText(made.text);
    form_ = made.form;
    // The imported text has no file yet. With the name empty, Save asks for one instead of writing
    // over the file that was open before.
    load1.FileName.clear();
    // setPlainText has just cleared this flag; without setting it, the import could be discarded
    // without a question.
    Memo1->document()->setModified(true);
}

void TForm1::SaveTo(const std::string& path)
{
    // toRawText keeps every character as it stands, one for each cursor position, whereas
    // toPlainText would turn no-break spaces into plain ones.
    editor::WriteMmlFile(path, Memo1->document()->toRawText(), form_);
    // Reached only when the write did not throw, so a text that failed to save still counts as
    // changed.
    Memo1->document()->setModified(false);
}

editor::Document TForm1::Document() const
{
    return {Bytes(load1.FileName), Memo1->document()->isModified()};
}

void TForm1::ShowFile()
{
    Reading1->ShowFile(QString::fromStdString(editor::FileLabel(Document().path, Document().changed)));
}

// True means the caller may replace or drop the text. Both steps are passed as functions, so the
// document decides whether to ask and whether to save. Save gives false for a cancelled name as
// well as for a failed write.
bool TForm1::MayDiscard()
{
    const editor::Document document = Document();
    return document.MayDiscard([&] { return AskSave(QString::fromStdString(editor::DiscardQuestion(document.path))); },
                               [&] { return Save(); });
}

bool TForm1::ChooseSaveName()
{
    // Taken before the dialog runs, because Execute overwrites load1.FileName and the choice has
    // to be judged against the file that was current until then.
    const editor::Document before = Document();
    const QString name = load1.FileName;
    if (!load1.Execute(this)) return false;
    const std::string chosen = Bytes(load1.FileName);
    if (before.MayReplace(chosen, [&] { return AskReplace(QString::fromStdString(editor::ReplaceQuestion(chosen))); }))
        return true;
    // Execute has already stored the new name. Left there, the next Ctrl+S would write the very
    // file the user declined to replace.
    load1.FileName = name;
    return false;
}

bool TForm1::SaveAs()
{
    // A cancelled name ends here, before anything is written.
    return ChooseSaveName() && WriteCurrentFile();
}

bool TForm1::Save()
{
    return load1.FileName.isEmpty() ? SaveAs() : WriteCurrentFile();
}

// Writes the text to the current file; false, with the reason shown, when
// it could not be written.
bool TForm1::WriteCurrentFile()
{
    // Guarded swallows the exception, so this flag, set after SaveTo, is what tells success from
    // failure.
    bool saved = false;
    Guarded([&] {
        SaveTo(Bytes(load1.FileName));
        saved = true;
    });
    return saved;
}

void TForm1::Open1Click()
{
    // Execute overwrites the name, and both a MIDI import and a failed read need one to go back
    // to.
    const QString before = load1.FileName;
    if (!MayDiscard() || !load1.Execute(this)) return;
    if (editor::IsMidiFileName(Bytes(load1.FileName))) {
        const std::string midi = Bytes(load1.FileName);
        // The MIDI file must not become the current file, or Ctrl+S would write text over it.
        // ImportMidi clears the name on success; after a failure the one put back here stays.
        load1.FileName = before;
        Guarded([&] { ImportMidi(midi); });
        ShowFile();
        return;
    }
    bool loaded = false;
    Guarded([&] {
        LoadFile(Bytes(load1.FileName));
        loaded = true;
    });
    // A file that could not be read does not become the one Ctrl+S writes.
    if (!loaded) load1.FileName = before;
    // The text changed while the name was not yet settled, so the status line is brought up to
    // date once more.
    ShowFile();
}

void TForm1::Midi1Click()
{
    // loadMidi keeps its own name and filter, so choosing a MIDI file here leaves load1.FileName
    // alone until ImportMidi clears it.
    if (!MayDiscard() || !loadMidi.Execute(this)) return;
    Guarded([&] { ImportMidi(Bytes(loadMidi.FileName)); });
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

// The question about unsaved text comes once, before the first file. Each file then replaces the
// one before, so of three dropped files the third stays in the edit box. A file that fails ends
// the loop, and the one loaded before it remains.
void TForm1::WM_DropFiles(const QStringList& paths)
{
    if (paths.isEmpty() || !MayDiscard()) return;
    Guarded([&] {
        for (const QString& p : paths) {
            const std::string bytes = Bytes(p);
            // The limit counts bytes of the encoded name, not characters: 100 kana take 300 bytes
            // in UTF-8.
            if (bytes.size() > kLongestDroppedPath) {
                // Cut short it would name some other file.
                ShowError(kApplicationTitle,
                          QStringLiteral("ファイル \"%1\" を開けません: パスが %2 バイトを超えています")
                              .arg(p)
                              .arg(kLongestDroppedPath));
                // Leaves the whole loop, so the files behind this one are not read either.
                return;
            }
            if (editor::IsMidiFileName(bytes)) {
                ImportMidi(bytes);
            } else {
                LoadFile(bytes);
                // Set after LoadFile has returned, so a file that could not be read does not
                // become the current one.
                load1.FileName = p;
            }
            ShowFile();
        }
    });
}

void TForm1::OpenCommandLine(const QStringList& arguments)
{
    // Argument 0 is the program itself. The rest are treated as one drop, so "a.txt b.txt" ends
    // with b.txt open.
    if (arguments.size() > 1) WM_DropFiles(arguments.mid(1));
}

std::string TForm1::Title() const
{
    return Edit1->text().toStdString();
}

std::string TForm1::Author() const
{
    return Edit2->text().toStdString();
}

// words builds the converter's arguments and is called late, because they contain the working
// folder, which is chosen only here. from is the byte offset to play from, or empty for the whole
// text; it takes part in the check alone, so the caller must also put it into the arguments.
void TForm1::StartConverter(const std::function<std::vector<std::string>(const std::string& workFolder)>& words,
                            std::optional<std::size_t> from)
{
    Guarded([&] {
        const std::string bytes = editor::EncodeMmlText(Memo1->document()->toRawText(), form_);
        // The check sees the same bytes that would be written, and comes before any file or
        // process is touched. An empty message lets the play go on.
        if (const editor::PlayRefusal refusal = editor::CheckPlay(bytes, from); !refusal.message.empty()) {
            const QString message = QString::fromUtf8(refusal.message);
            if (refusal.box) {
                ShowError(kApplicationTitle, message);
            } else {
                // The milder kind of refusal takes the place of the file's line until the text
                // next changes.
                Reading1->ShowFile(message);
            }
            return;
        }
        // The result is kept in the form because Escape and FormClose later need the folder used
        // last.
        workFolder_ = editor::ChooseWorkFolder(workFolder_, ProgramFolder, FolderWritable, written_);
        editor::WriteWorkingText(workFolder_, bytes, written_);
        // Each word one argument, as it stands: nothing split or joined.
        StartProgram(ProgramFolder + editor::kConverterFile, words(workFolder_));
    });
}

void TForm1::MLD1Click()
{
    StartConverter([&](const std::string& work) { return editor::PlayArguments(work, Title(), Author()); });
}

void TForm1::MLD3Click()
{
    const QString text = Memo1->document()->toRawText();
    // The caret counts characters but the converter wants bytes: one kana before it is 1 in the
    // text and 3 in UTF-8. With a selection, playing begins at its start, whichever end the caret
    // is at. The same offset goes into the arguments and the check.
    const std::size_t offset = editor::EncodedOffset(text, Memo1->textCursor().selectionStart(), form_);
    StartConverter([&](const std::string& work) { return editor::PlayFromArguments(work, Title(), Author(), offset); },
                   offset);
}

void TForm1::HalfWidth1Click()
{
    QTextDocument* document = Memo1->document();
    QTextCursor cursor(document);
    // One edit block makes the whole conversion a single undo step. The separate cursor leaves the
    // user's own out of the work.
    cursor.beginEditBlock();
    // A snapshot taken once; its indexes stay true during the loop because each replacement keeps
    // the length.
    const QString text = document->toRawText();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char half = editor::HalfWidthOf(static_cast<char32_t>(text[i].unicode()));
        // Zero marks a character that has no half-width form to put in.
        if (!half) continue;
        // One character for one: the positions after it stay.
        cursor.setPosition(static_cast<int>(i));
        cursor.setPosition(static_cast<int>(i + 1), QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::fromLatin1(half)));
    }
    cursor.endEditBlock();
    Reading1->Refresh();
}

void TForm1::Sound1Click()
{
    // The switch takes effect at once. Without a settings folder, or when writing fails, it still
    // holds for this run and is just not remembered.
    SoundOn = Sound1->isChecked();
    if (SettingsFolder.empty()) return;
    Guarded([&] {
        // The folder has to exist before the setting can be written into it.
        platform::CreatePrivateFolders(SettingsFolder);
        editor::WriteSoundSetting(SettingsFolder, SoundOn);
    });
}

void TForm1::MLD2Click()
{
    if (!ChooseSaveName()) return;
    Guarded([&] {
        const std::string path = Bytes(load1.FileName);
        // A name the converter refuses is refused before anything is written.
        if (const std::string ext = pelmo::RefusedTextExtension(path, true, false); !ext.empty()) {
            ShowError(kApplicationTitle, editor::RefusedNameText(load1.FileName, QString::fromStdString(ext)));
            return;
        }
        // The converter is given the saved file, not the working text, so saving must finish
        // first; if it throws, the converter is not started.
        SaveTo(path);
        StartProgram(ProgramFolder + editor::kConverterFile, editor::SaveAndMakeArguments(path, Title(), Author()));
    });
    ShowFile();
}

void TForm1::Help1Click()
{
    const std::string readme = ProgramFolder + "readme.txt";
    Guarded([&] {
        // Read first: a help file that is missing is named in the error box.
        const QString text = editor::ReadMmlFile(readme).text;
        // The callback holds its own copy of the text, as it may be called after this function has
        // returned. If the viewer did not show the file, the editor's own window shows that copy
        // without reading again.
        OpenWithViewer(readme, [this, text](bool shown) {
            if (!shown) editor::ShowHelpWindow(this, QStringLiteral("ヘルプ - readme.txt"), text);
        });
    });
}

void TForm1::FormClose()
{
    editor::RemoveWorkingFiles(workFolder_, ProgramFolder, written_);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Asked before FormClose, because after a cancel the window lives on and its working files
    // must too.
    if (!MayDiscard()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

namespace {

// Lists the local files of a drag. Plain text, web addresses and a null pointer give an empty
// list, which the callers take as a drag to leave alone.
QStringList DroppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers a drop only where the drag was accepted, so dropEvent depends on this.
    if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    WM_DropFiles(files);
}

// Returning true keeps the event from the control; whatever is not handled goes on to the base
// class.
bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        // A key that carries text is swallowed when TypesIntoText says that, with these modifiers
        // held, it should not type. Keys without text, such as the arrows, skip this test.
        if (!key->text().isEmpty() &&
            !editor::TypesIntoText(held & Qt::AltModifier, held & Qt::ControlModifier))
            return true;
        // Escape alone stops the playing; with a modifier held it goes on to the edit box.
        if (key->key() == Qt::Key_Escape && held == Qt::NoModifier) {
            editor::StopPlaying(workFolder_);
            return true;
        }
    }
    // Files dropped on a control reach the window's drop handler; dropped
    // text still goes to the control.
    if (watched != this && watched->isWidgetType()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both kinds.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!DroppedFiles(drag->mimeData()).isEmpty()) {
                // The moves are accepted as well as the entry; otherwise a control that takes only
                // text could turn the files away before the drop.
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = DroppedFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                WM_DropFiles(files);
                // The control never sees the drop, so it cannot insert the file's address as text
                // after the file was loaded.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
