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

#include "editor/qt/appearance.h"
#include "editor/qt/helpwindow.h"
#include "editor/core/sounding.h"
#include "editor/core/launch.h"
#include "editor/qt/longlines.h"
#include "editor/core/midiopen.h"
#include "platform/folders.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/session.h"
#include "editor/qt/readingview.h"
#include "text_names.h"
#include "editor/core/textbytes.h"
#include "editor/core/textview.h"
#include "editor/core/workfolder.h"

namespace {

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

std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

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

EditorWindow::EditorWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("EditorWindow"));
    MidiDialog.Filters = {QStringLiteral("MIDIファイル(*.mid *.midi)"), QStringLiteral("すべてのファイル (*)")};
    MidiDialog.SelectedFilter = MidiDialog.Filters.front();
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
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save) return editor::Answer::Save;
        return box.clickedButton() == dontSave ? editor::Answer::DontSave : editor::Answer::Cancel;
    };
    AskReplace = [this](const QString& question) {
        QMessageBox box(QMessageBox::Warning, kCaption, question, QMessageBox::NoButton, this);
        QPushButton* replace = box.addButton(QString::fromUtf8(editor::kReplaceButton), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QString::fromUtf8(editor::kCancelButton), QMessageBox::RejectRole);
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
    setFont(MinchoFont(editor::kWindowFontHeight));
    BuildControls();
    BuildMenu();
    Reading = new editor::ReadingView(TextBox, [this] { return form_; },
                                      {{'M', NumberBox(editor::Control::TempoBox)},
                                       {'T', NumberBox(editor::Control::LengthBox)},
                                       {'O', NumberBox(editor::Control::OctaveBox)}});
    // The client area is 519 x 387 below the menu bar and the status line
    // under it, and cannot be resized.
    const int height = editor::kClientHeight + editor::kStatusHeight;
    centralWidget()->setFixedSize(editor::kClientWidth, height);
    setFixedSize(editor::kClientWidth, height + MenuBar->sizeHint().height());
    move(editor::kWindowLeft, editor::kWindowTop);
    Setup();
    // A change of the text shows the file's line again in place of a word
    // of the status line's.
    connect(TextBox->document(), &QTextDocument::contentsChanged, this, &EditorWindow::ShowFile);
    ShowFile();
    TextBox->setFocus();
}

void EditorWindow::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);

    QStringList hundred;
    for (int i = 1; i <= 100; ++i) hundred << QString::asprintf("%03d", i);
    for (std::size_t i = 0; i < editor::kControlCount; ++i) {
        const editor::ControlEntry& entry = editor::kControls[i];
        const QString text = QString::fromUtf8(entry.text);
        QWidget* made = nullptr;
        switch (entry.kind) {
        case editor::ControlKind::TextBox: {
            auto* box = new QPlainTextEdit(client);
            box->setFont(editor::TextFont(editor::kTextFontHeight));
            editor::KeepLongLinesQuick(box);
            box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setTabChangesFocus(true);
            box->viewport()->installEventFilter(this);
            TextBox = box;
            made = box;
            break;
        }
        case editor::ControlKind::Button: {
            auto* button = new QPushButton(text, client);
            connect(button, &QPushButton::clicked, this, [this, &entry] { Press(entry); });
            made = button;
            break;
        }
        case editor::ControlKind::NumberBox: {
            auto* box = new QComboBox(client);
            box->setEditable(true);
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

QWidget* EditorWindow::Widget(editor::Control control) const
{
    for (std::size_t i = 0; i < editor::kControlCount; ++i)
        if (editor::kControls[i].control == control) return controls_[i];
    return nullptr;
}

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
    addActions({undo, redo});
}

void EditorWindow::Setup()
{
    // The folder of the running program file, with one separator appended.
    const std::string program = Bytes(QCoreApplication::applicationFilePath());
    ProgramFolder = platform::path::FolderWithSeparator(program);
    // Files dropped anywhere on the window are read, also over the controls
    // that take dropped text themselves.
    setAcceptDrops(true);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    SettingsFolder = platform::SettingsFolder(false);
    SoundOn = editor::ReadSoundSetting(SettingsFolder);
    Action(editor::Command::Sound)->setChecked(SoundOn);
}

void EditorWindow::Run(editor::Command command)
{
    switch (command) {
    case editor::Command::Open: Open(); break;
    case editor::Command::ReadMidi: ReadMidi(); break;
    case editor::Command::SaveAs: SaveAs(); break;
    case editor::Command::Save: Save(); break;
    case editor::Command::SaveAndMake: SaveAndMake(); break;
    case editor::Command::Play: Play(); break;
    case editor::Command::PlayFromCaret: PlayFromCaret(); break;
    case editor::Command::Sound: SwitchSound(); break;
    case editor::Command::HalfWidth: MakeHalfWidth(); break;
    case editor::Command::Help: ShowHelp(); break;
    }
}

void EditorWindow::Press(const editor::ControlEntry& button)
{
    QString text = QString::fromUtf8(button.inserts);
    if (button.valueFrom) text += NumberBox(*button.valueFrom)->currentText();
    if (button.sounds) {
        InsertNote(text);
    } else {
        InsertText(text);
    }
}

void EditorWindow::InsertText(const QString& text)
{
    // Replaces the selection, or goes in at the caret, as one step of the
    // text box's undo; the focus stays where it is.
    QTextCursor cursor = TextBox->textCursor();
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    TextBox->setTextCursor(cursor);
}

void EditorWindow::InsertNote(const QString& letter)
{
    InsertText(letter);
    if (!SoundOn) return;
    // The tone the text gives the letter where it now stands.
    const QString text = TextBox->document()->toRawText();
    const int at = TextBox->textCursor().position() - 1;
    std::vector<std::uint32_t> starts;
    const std::string bytes = editor::EncodeMmlText(text, form_, starts);
    const auto tone = editor::ToneAt(bytes, starts[static_cast<std::size_t>(std::max(at, 0))]);
    if (!tone) return;
    Guarded([&] { StartProgram(ProgramFolder + editor::kConverterFile, editor::ToneArguments(*tone)); });
}

void EditorWindow::Guarded(const std::function<void()>& work)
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
        ShowError(kApplicationTitle, QString::fromLocal8Bit(e.what()));
    }
}

void EditorWindow::LoadFile(const std::string& path)
{
    const editor::MmlText loaded = editor::ReadMmlFile(path);
    TextBox->setPlainText(loaded.text);
    form_ = loaded.form;
}

void EditorWindow::ImportMidi(const std::string& path)
{
    const editor::MmlText made = editor::DecodeMmlText(editor::ReadMidiAsText(path).text);
    TextBox->setPlainText(made.text);
    form_ = made.form;
    TextDialog.FileName.clear();
    TextBox->document()->setModified(true);
}

void EditorWindow::SaveTo(const std::string& path)
{
    editor::WriteMmlFile(path, TextBox->document()->toRawText(), form_);
    TextBox->document()->setModified(false);
}

editor::Document EditorWindow::Document() const
{
    return {Bytes(TextDialog.FileName), TextBox->document()->isModified()};
}

void EditorWindow::ShowFile()
{
    Reading->ShowFile(QString::fromStdString(editor::FileLabel(Document().path, Document().changed)));
}

bool EditorWindow::MayDiscard()
{
    const editor::Document document = Document();
    return document.MayDiscard([&] { return AskSave(QString::fromStdString(editor::DiscardQuestion(document.path))); },
                               [&] { return Save(); });
}

bool EditorWindow::ChooseSaveName()
{
    const editor::Document before = Document();
    const QString name = TextDialog.FileName;
    if (!TextDialog.Execute(this)) return false;
    const std::string chosen = Bytes(TextDialog.FileName);
    if (before.MayReplace(chosen, [&] { return AskReplace(QString::fromStdString(editor::ReplaceQuestion(chosen))); }))
        return true;
    TextDialog.FileName = name;
    return false;
}

bool EditorWindow::SaveAs()
{
    return ChooseSaveName() && WriteCurrentFile();
}

bool EditorWindow::Save()
{
    return TextDialog.FileName.isEmpty() ? SaveAs() : WriteCurrentFile();
}

// Writes the text to the current file; false, with the reason shown, when
// it could not be written.
bool EditorWindow::WriteCurrentFile()
{
    bool saved = false;
    Guarded([&] {
        SaveTo(Bytes(TextDialog.FileName));
        saved = true;
    });
    return saved;
}

void EditorWindow::Open()
{
    const QString before = TextDialog.FileName;
    if (!MayDiscard() || !TextDialog.Execute(this)) return;
    if (editor::IsMidiFileName(Bytes(TextDialog.FileName))) {
        const std::string midi = Bytes(TextDialog.FileName);
        TextDialog.FileName = before;
        Guarded([&] { ImportMidi(midi); });
        ShowFile();
        return;
    }
    bool loaded = false;
    Guarded([&] {
        LoadFile(Bytes(TextDialog.FileName));
        loaded = true;
    });
    // A file that could not be read does not become the one Ctrl+S writes.
    if (!loaded) TextDialog.FileName = before;
    ShowFile();
}

void EditorWindow::ReadMidi()
{
    if (!MayDiscard() || !MidiDialog.Execute(this)) return;
    Guarded([&] { ImportMidi(Bytes(MidiDialog.FileName)); });
    ShowFile();
}

void EditorWindow::OpenDroppedFiles(const QStringList& paths)
{
    if (paths.isEmpty() || !MayDiscard()) return;
    Guarded([&] {
        for (const QString& p : paths) {
            const std::string bytes = Bytes(p);
            if (bytes.size() > kLongestDroppedPath) {
                // Cut short it would name some other file.
                ShowError(kApplicationTitle,
                          QStringLiteral("ファイル \"%1\" を開けません: パスが %2 バイトを超えています")
                              .arg(p)
                              .arg(kLongestDroppedPath));
                return;
            }
            if (editor::IsMidiFileName(bytes)) {
                ImportMidi(bytes);
            } else {
                LoadFile(bytes);
                TextDialog.FileName = p;
            }
            ShowFile();
        }
    });
}

void EditorWindow::OpenCommandLine(const QStringList& arguments)
{
    if (arguments.size() > 1) OpenDroppedFiles(arguments.mid(1));
}

std::string EditorWindow::Title() const
{
    return Field(editor::Control::Title)->text().toStdString();
}

std::string EditorWindow::Author() const
{
    return Field(editor::Control::Author)->text().toStdString();
}

void EditorWindow::StartConverter(const std::function<std::vector<std::string>(const std::string& workFolder)>& words,
                            std::optional<std::size_t> from)
{
    Guarded([&] {
        const std::string bytes = editor::EncodeMmlText(TextBox->document()->toRawText(), form_);
        if (const editor::PlayRefusal refusal = editor::CheckPlay(bytes, from); !refusal.message.empty()) {
            const QString message = QString::fromUtf8(refusal.message);
            if (refusal.box) {
                ShowError(kApplicationTitle, message);
            } else {
                Reading->ShowFile(message);
            }
            return;
        }
        workFolder_ = editor::ChooseWorkFolder(workFolder_, ProgramFolder, FolderWritable, written_);
        editor::WriteWorkingText(workFolder_, bytes, written_);
        // Each word one argument, as it stands: nothing split or joined.
        StartProgram(ProgramFolder + editor::kConverterFile, words(workFolder_));
    });
}

void EditorWindow::Play()
{
    StartConverter([&](const std::string& work) { return editor::PlayArguments(work, Title(), Author()); });
}

void EditorWindow::PlayFromCaret()
{
    const QString text = TextBox->document()->toRawText();
    const std::size_t offset = editor::EncodedOffset(text, TextBox->textCursor().selectionStart(), form_);
    StartConverter([&](const std::string& work) { return editor::PlayFromArguments(work, Title(), Author(), offset); },
                   offset);
}

void EditorWindow::MakeHalfWidth()
{
    QTextDocument* document = TextBox->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    const QString text = document->toRawText();
    for (qsizetype i = 0; i < text.size(); ++i) {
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

void EditorWindow::SwitchSound()
{
    SoundOn = !SoundOn;
    Action(editor::Command::Sound)->setChecked(SoundOn);
    if (SettingsFolder.empty()) return;
    Guarded([&] {
        platform::CreatePrivateFolders(SettingsFolder);
        editor::WriteSoundSetting(SettingsFolder, SoundOn);
    });
}

void EditorWindow::SaveAndMake()
{
    if (!ChooseSaveName()) return;
    Guarded([&] {
        const std::string path = Bytes(TextDialog.FileName);
        // A name the converter refuses is refused before anything is written.
        if (const std::string ext = pelmo::RefusedTextExtension(path, true, false); !ext.empty()) {
            ShowError(kApplicationTitle, editor::RefusedNameText(TextDialog.FileName, QString::fromStdString(ext)));
            return;
        }
        SaveTo(path);
        StartProgram(ProgramFolder + editor::kConverterFile, editor::SaveAndMakeArguments(path, Title(), Author()));
    });
    ShowFile();
}

void EditorWindow::ShowHelp()
{
    const std::string readme = ProgramFolder + "readme.txt";
    Guarded([&] {
        // Read first: a help file that is missing is named in the error box.
        const QString text = editor::ReadMmlFile(readme).text;
        OpenWithViewer(readme, [this, text](bool shown) {
            if (!shown) editor::ShowHelpWindow(this, QStringLiteral("ヘルプ - readme.txt"), text);
        });
    });
}

void EditorWindow::FinishClosing()
{
    editor::RemoveWorkingFiles(workFolder_, ProgramFolder, written_);
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    if (!MayDiscard()) {
        event->ignore();
        return;
    }
    FinishClosing();
    event->accept();
}

namespace {

QStringList DroppedFiles(const QMimeData* mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void EditorWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!DroppedFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void EditorWindow::dropEvent(QDropEvent* event)
{
    const QStringList files = DroppedFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->acceptProposedAction();
    OpenDroppedFiles(files);
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TextBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers();
        if (!key->text().isEmpty() &&
            !editor::TypesIntoText(held & Qt::AltModifier, held & Qt::ControlModifier))
            return true;
        if (key->key() == Qt::Key_Escape && held == Qt::NoModifier) {
            editor::StopPlaying(workFolder_);
            return true;
        }
    }
    // Files dropped on a control reach the window's drop handler; dropped
    // text still goes to the control.
    if (watched != this && watched->isWidgetType()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!DroppedFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = DroppedFiles(drop->mimeData());
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                OpenDroppedFiles(files);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
