// The editor window, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QTextCursor>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "editor/core/launch.h"
#include "editor/qt/mmlfile.h"
#include "editor/qt/editor_window.h"
#include "editor/qt/readingview.h"
#include "editor/core/sounding.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "platform/process.h"
#include "platform/single_player.h"
#include "editor/core/textbytes.h"
#include "editor/core/midiopen.h"
#include "editor/core/workfiles.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;
using editor::Answer;

struct Started {
    std::string program;
    std::vector<std::string> args;
};

// A window whose dialog, error box and program starts are answered by the test.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<EditorWindow>();
        form->ProgramFolder = dir.path().string() + "/";
        form->TextDialog.Answer = [this](const FileDialog& d) -> std::optional<QString> {
            offered.push_back(d.FileName);
            if (answers.empty()) return std::nullopt;
            auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        form->ShowError = [this](const QString& caption, const QString& message) {
            errors.push_back(caption + "|" + message);
        };
        form->StartProgram = [this](const std::string& p, const std::vector<std::string>& a) {
            started.push_back({p, a});
        };
        form->OpenWithViewer = [this](const std::string& path, std::function<void(bool)> answer) {
            viewed.push_back(path);
            answer(viewerShows);
        };
        form->AskSave = [this](const QString& question) {
            questions.push_back(question);
            return saveAnswer;
        };
        form->AskReplace = [this](const QString& question) {
            questions.push_back(question);
            return replaceAnswer;
        };
    }
    QString Path(const std::string& name) const { return QString::fromStdString(dir / name); }
    void Open(const std::string& name)
    {
        answers = {Path(name)};
        form->Run(editor::Command::Open);
    }
    QString Text() const { return form->TextBox->toPlainText(); }
    void SetText(const QString& t) { form->TextBox->setPlainText(t); }

    TempDir dir;
    std::unique_ptr<EditorWindow> form;
    std::vector<std::optional<QString>> answers;
    std::vector<QString> offered;
    std::vector<QString> errors;
    std::vector<Started> started;
    std::vector<std::string> viewed;
    bool viewerShows = true;
    std::vector<QString> questions;
    editor::Answer saveAnswer = editor::Answer::DontSave;
    bool replaceAnswer = true;
};

TEST_F(Editor, TheWindowKeepsItsSizeAndItsCaption)
{
    EXPECT_EQ(form->windowTitle(), "PELMO(Version1.1)");
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

TEST_F(Editor, EveryControlIsShownWholeAndApartFromTheOthers)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect client = form->centralWidget()->rect();
    std::vector<std::pair<QRect, QString>> seen;
    for (const editor::ControlEntry& entry : editor::kControls) {
        QWidget* w = form->Widget(entry.control);
        const QString name = QString::fromLatin1(editor::ControlName(entry.control));
        ASSERT_NE(w, nullptr) << name.toStdString();
        EXPECT_TRUE(w->isVisible()) << name.toStdString();
        const QRect at(w->mapTo(form->centralWidget(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(client.contains(at)) << name.toStdString();
        for (const auto& [other, otherName] : seen)
            EXPECT_FALSE(at.intersects(other)) << name.toStdString() << " over " << otherName.toStdString();
        seen.emplace_back(at, name);
        // What it shows, and its tool tip.
        QString text;
        if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
        if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
        if (auto* cb = qobject_cast<QComboBox*>(w)) text = cb->currentText();
        EXPECT_EQ(text, QString::fromUtf8(entry.text)) << name.toStdString();
        EXPECT_EQ(w->toolTip(), QString::fromUtf8(entry.hint ? entry.hint : "")) << name.toStdString();
    }
    // The status line lies under the text box, inside the window too.
    const QRect box(form->TextBox->mapTo(form->centralWidget(), QPoint(0, 0)), form->TextBox->size());
    EXPECT_GT(client.bottom(), box.bottom());
    EXPECT_EQ(form->NumberBox(editor::Control::TempoBox)->count(), 100);
    EXPECT_EQ(form->NumberBox(editor::Control::TempoBox)->itemText(0), "001");
    EXPECT_EQ(form->NumberBox(editor::Control::LengthBox)->itemText(99), "100");
    EXPECT_EQ(form->NumberBox(editor::Control::OctaveBox)->count(), 0);
}

TEST_F(Editor, TabMovesThroughTheControlsInTheirOrder)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->TextBox->setFocus();
    // Tab from each control reaches the next one, and from the last the first.
    for (std::size_t i = 0; i < editor::kControlCount; ++i) {
        QWidget* next = form->Widget(editor::kControls[(i + 1) % editor::kControlCount].control);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now == next || next->isAncestorOf(now))
            << "after " << editor::ControlName(editor::kControls[i].control);
    }
    // Tab leaves the text box without going into it.
    EXPECT_EQ(Text(), "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->Button(editor::Control::OctaveButton));
}

TEST_F(Editor, Menu)
{
    const auto top = form->MenuBar->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), "ファイル");
    EXPECT_EQ(top[1]->text(), "ヘルプ");
    EXPECT_EQ(top[1]->menu(), nullptr);
    const auto items = form->FileMenu->actions();
    ASSERT_EQ(items.size(), 12);
    const char* captions[] = {"新規", "開く", "MIDIファイルを読み込む", "保存", "上書き保存", "保存＋MLD作成＋WAV作成", "", "編集中をWAV演奏",
                              "カーソル位置から演奏", "音符ボタンで音を鳴らす", "", "全角の英数字を半角にする"};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(items[i]->text(), QString::fromUtf8(captions[i]));
    EXPECT_TRUE(items[6]->isSeparator());
    EXPECT_EQ(form->Action(editor::Command::Save)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(form->Action(editor::Command::Play)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(form->Action(editor::Command::PlayFromCaret)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    EXPECT_TRUE(form->Action(editor::Command::Sound)->isCheckable());
    // The plus signs are full-width: Shift-JIS 81 7B.
    EXPECT_EQ(platform::codepage::Utf8ToSjis(form->Action(editor::Command::SaveAndMake)->text().toStdString(), false),
              "\x95\xdb\x91\xb6\x81{MLD\x8d\xec\x90\xac\x81{WAV\x8d\xec\x90\xac");
}

// A clicked note or command button keeps the focus, and shows it: a frame
// in the highlight colour round the button, gone once the focus has gone.
TEST_F(Editor, AButtonWithTheFocusShowsIt)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (const editor::Control control : {editor::Control::NoteC, editor::Control::TempoButton}) {
        QPushButton* button = form->Button(control);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->hasFocus());
        const QColor frame = button->palette().color(QPalette::Highlight);
        auto framed = [&] {
            const QImage shot = button->grab().toImage();
            // The middle of each edge.
            return shot.pixelColor(1, shot.height() / 2) == frame && shot.pixelColor(shot.width() - 2, shot.height() / 2) == frame &&
                   shot.pixelColor(shot.width() / 2, 1) == frame && shot.pixelColor(shot.width() / 2, shot.height() - 2) == frame;
        };
        EXPECT_TRUE(framed()) << editor::ControlName(control);
        form->TextBox->setFocus();
        EXPECT_FALSE(framed()) << editor::ControlName(control);
    }
}

TEST_F(Editor, ButtonsInsertLettersAndCommands)
{
    struct Case {
        QPushButton* button;
        QString inserted;
    } cases[] = {
        {form->Button(editor::Control::NoteC), "C"}, {form->Button(editor::Control::NoteD), "D"}, {form->Button(editor::Control::NoteE), "E"}, {form->Button(editor::Control::NoteF), "F"},
        {form->Button(editor::Control::NoteG), "G"}, {form->Button(editor::Control::NoteA), "A"}, {form->Button(editor::Control::NoteB), "B"}, {form->Button(editor::Control::Rest), "R"},
        {form->Button(editor::Control::TempoButton), "M050"}, {form->Button(editor::Control::LengthButton), "T050"}, {form->Button(editor::Control::OctaveButton), "O4"},
    };
    for (const auto& c : cases) {
        // With no selection the text goes in at the caret.
        SetText("xy");
        QTextCursor cur = form->TextBox->textCursor();
        cur.setPosition(1);
        form->TextBox->setTextCursor(cur);
        c.button->click();
        EXPECT_EQ(Text(), "x" + c.inserted + "y");
        EXPECT_EQ(form->TextBox->textCursor().position(), 1 + c.inserted.size());
        // A selection is replaced.
        SetText("abcd");
        cur = form->TextBox->textCursor();
        cur.setPosition(1);
        cur.setPosition(3, QTextCursor::KeepAnchor);
        form->TextBox->setTextCursor(cur);
        c.button->click();
        EXPECT_EQ(Text(), "a" + c.inserted + "d");
    }
    SetText("");
    form->NumberBox(editor::Control::TempoBox)->setEditText("120");
    form->Button(editor::Control::TempoButton)->click();
    form->NumberBox(editor::Control::TempoBox)->setEditText("");
    form->Button(editor::Control::TempoButton)->click();
    form->NumberBox(editor::Control::LengthBox)->setEditText("xyz");
    form->Button(editor::Control::LengthButton)->click();
    EXPECT_EQ(Text(), "M120MTxyz");
}

TEST_F(Editor, OpenSaveAndOverwriteSave)
{
    // Ctrl+S with no file name asks, as Save does.
    SetText("cde\nfga");
    answers = {QString::fromStdString(dir / "a.mml")};
    form->Run(editor::Command::Save);
    EXPECT_EQ(ReadFile(dir / "a.mml"), (Bytes{'c', 'd', 'e', '\r', '\n', 'f', 'g', 'a'}));
    // Then it writes straight to that file, replacing it.
    SetText("c");
    form->Run(editor::Command::Save);
    EXPECT_EQ(ReadFile(dir / "a.mml"), (Bytes{'c'}));
    EXPECT_EQ(offered.size(), 1u);

    // Cancelling changes nothing.
    form->Run(editor::Command::Open);
    form->Run(editor::Command::SaveAs);
    EXPECT_EQ(form->TextDialog.FileName, QString::fromStdString(dir / "a.mml"));
    EXPECT_EQ(Text(), "c");

    WriteFile(dir / "lf.txt", "a\nb\rc\r\nd\n");
    answers = {QString::fromStdString(dir / "lf.txt")};
    form->Run(editor::Command::Open);
    EXPECT_EQ(Text(), "a\nb\nc\nd\n");
    EXPECT_EQ(offered.back(), QString::fromStdString(dir / "a.mml"));  // the dialog offers the current name
    form->Run(editor::Command::Save);
    EXPECT_EQ(ReadFile(dir / "lf.txt"), (Bytes{'a', '\r', '\n', 'b', '\r', '\n', 'c', '\r', '\n', 'd', '\r', '\n'}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Editor, ShiftJisFileKeepsItsBytes)
{
    // "ドレミ" in Shift-JIS, then MML.
    const std::string sjis = "\x83h\x83\x8c\x83~\r\ncde\r\n\x82\xa0";
    WriteFile(dir / "old.txt", sjis);
    answers = {QString::fromStdString(dir / "old.txt")};
    form->Run(editor::Command::Open);
    EXPECT_EQ(Text(), "ドレミ\ncde\nあ");
    form->Run(editor::Command::Save);
    EXPECT_EQ(ReadFile(dir / "old.txt"), Bytes(sjis.begin(), sjis.end()));
    // A character Shift-JIS cannot hold is kept, in UTF-8.
    form->TextBox->appendPlainText("🎵");
    form->Run(editor::Command::Save);
    EXPECT_EQ(editor::ReadMmlFile(dir / "old.txt").text, "ドレミ\ncde\nあ\n🎵");
}

TEST_F(Editor, EveryByteSurvivesAnUnchangedSave)
{
    std::string everyByte;  // but CR and LF, whose rule is below, and the zero byte of no text
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') everyByte += static_cast<char>(b);
    struct Case {
        const char* what;
        std::string bytes;
        QString shows;  // what the edit box shows of it, raw bytes left out (when it matters)
        std::string saved = "\x01";  // when it differs from bytes
    } cases[] = {
        {"Shift-JIS with a stray byte at the end", "\x83h\x83\x8c\x83~ cde\x83", "ドレミ cde"},
        {"Shift-JIS with a byte that is no character", "\x83h\x80\x83\x8c", "ドレ"},
        {"Shift-JIS cut in the middle of a character", "cde\r\n\x82\xa0\x82", "cde\nあ"},
        {"Shift-JIS codes that stand for the same character", "\x87\x90\x81\xe0", "≒"},
        {"half-width katakana", "\xc4\xde\xda\xd0", "ﾄﾞﾚﾐ"},
        {"Latin-1", "caf\xe9 na\xefve \xa9 m100", ""},
        {"UTF-8 with a stray byte", "\xe3\x83\x89\xe3\x83\xac\xff", "ドレ"},
        {"UTF-8 cut in the middle of a character", "\xe3\x83\x89\xe3\x83", "ド"},
        {"overlong UTF-8 and a surrogate", "a\xc0\xaf\xed\xa0\x80z", ""},
        {"UTF-8 line and paragraph separators", "a\xe2\x80\xa8 b\xe2\x80\xa9 c", "a b c"},
        {"UTF-8 of the raw-byte characters", "\xef\x9e\x80\xef\x9f\xbf", ""},
        {"UTF-8 byte-order mark", "\xef\xbb\xbf" "cde\r\nドレミ", "cde\nドレミ"},
        {"byte-order mark alone", "\xef\xbb\xbf", ""},
        {"byte-order mark before Shift-JIS", "\xef\xbb\xbf\x83h\x83\x8c\x83~", "ドレミ"},
        {"empty file", "", ""},
        {"an end-of-text byte", "cd\x1a" "e", "cd\x1a" "e"},
        {"every byte value", everyByte, ""},
        {"mixed line ends", "a\r\nb\nc\rd\r\r\ne\n", "a\nb\nc\nd\n\ne\n", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "t.txt", c.bytes);
        Open("t.txt");
        QString shown = Text();
        shown.removeIf([](QChar ch) { return ch.unicode() >= 0xF780 && ch.unicode() <= 0xF7FF; });
        if (!c.shows.isEmpty()) {
            EXPECT_EQ(shown, c.shows) << c.what;
        }
        EXPECT_FALSE(Text().contains(QChar::ReplacementCharacter)) << c.what;
        form->Run(editor::Command::Save);
        const std::string expected = c.saved == "\x01" ? c.bytes : c.saved;
        EXPECT_EQ(ReadFile(dir / "t.txt"), Bytes(expected.begin(), expected.end())) << c.what;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Editor, LinesNotTouchedComeBackByteForByte)
{
    struct Case {
        const char* what;
        std::string before, after;  // line 2 ends in "cde"; the user adds "ソ" to it
    } cases[] = {
        {"Shift-JIS", "\x83h\x83\x8c\xff\r\ncde\r\n\x82\xa0\x82", "\x83h\x83\x8c\xff\r\ncde\x83\x5c\r\n\x82\xa0\x82"},
        {"UTF-8", "caf\xe9\r\ncde\r\n\xe3\x83\x89\xe3", "caf\xe9\r\ncde\xe3\x82\xbd\r\n\xe3\x83\x89\xe3"},
        {"UTF-8 with a mark", "\xef\xbb\xbf" "a\xff\r\ncde", "\xef\xbb\xbf" "a\xff\r\ncde\xe3\x82\xbd"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "t.txt", c.before);
        Open("t.txt");
        QTextCursor cur = form->TextBox->textCursor();
        cur.movePosition(QTextCursor::Start);
        cur.movePosition(QTextCursor::Down);
        cur.movePosition(QTextCursor::EndOfBlock);
        form->TextBox->setTextCursor(cur);
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, "ソ");
        QApplication::sendEvent(form->TextBox, &typed);
        form->Run(editor::Command::Save);
        EXPECT_EQ(ReadFile(dir / "t.txt"), Bytes(c.after.begin(), c.after.end())) << c.what;
    }
}

TEST_F(Editor, AFailedSaveLeavesTheOldFileWhole)
{
    // A disk that fills up after the first 16 KB of the new text.
    WriteFile(dir / "song.txt", "old text");
    SetText(QString(65536, 'c'));
    for (auto save : {editor::Command::Save, editor::Command::SaveAs, editor::Command::SaveAndMake}) {
        answers = {Path("song.txt")};
        {
            FileSizeLimit full(16384);
            form->Run(save);
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].contains(Path("song.txt")));
        errors.clear();
        EXPECT_EQ(ReadFile(dir / "song.txt"), (Bytes{'o', 'l', 'd', ' ', 't', 'e', 'x', 't'}));
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"song.txt"});  // no temporary left
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Text(), QString(65536, 'c'));
    // The name that could not be written is not the current file: with room
    // again the save asks for it and goes through.
    EXPECT_EQ(form->TextDialog.FileName, "");
    answers = {Path("song.txt")};
    form->Run(editor::Command::Save);
    EXPECT_EQ(ReadFile(dir / "song.txt").size(), 65536u);
}

TEST_F(Editor, ButtonInsertionsAreUndoneWithCtrlZ)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SetText("x");
    form->TextBox->moveCursor(QTextCursor::End);
    // Each click is one step, undone while the button keeps the focus.
    QTest::mouseClick(form->Button(editor::Control::NoteC), Qt::LeftButton);
    QTest::mouseClick(form->Button(editor::Control::TempoButton), Qt::LeftButton);
    QTest::mouseClick(form->Button(editor::Control::NoteD), Qt::LeftButton);
    EXPECT_EQ(Text(), "xCM050D");
    EXPECT_EQ(QApplication::focusWidget(), form->Button(editor::Control::NoteD));
    QTest::keyClick(form->Button(editor::Control::NoteD), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "xCM050");
    QTest::keyClick(form->Button(editor::Control::NoteD), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "xC");
    QTest::keyClick(form->Button(editor::Control::NoteD), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), "xCM050");
    // A field with the focus takes back its own typing, not the edit box's.
    form->Field(editor::Control::Title)->setFocus();
    form->Field(editor::Control::Title)->selectAll();
    QTest::keyClicks(form->Field(editor::Control::Title), "Song");
    QTest::keyClick(form->Field(editor::Control::Title), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Field(editor::Control::Title)->text(), "タイトル");
    EXPECT_EQ(Text(), "xCM050");
}

TEST_F(Editor, FailuresShowTheErrorBox)
{
    SetText("cde");
    answers = {QString::fromStdString(dir / "no/such/folder.txt"), QString::fromStdString(dir / "missing.txt")};
    form->Run(editor::Command::SaveAs);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("PELMO(Version1.0)|"));
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(dir / "no/such/folder.txt")));
    form->Run(editor::Command::Open);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[1].contains("missing.txt"));
    EXPECT_EQ(Text(), "cde");
    // Neither the name the text could not be written under nor the file
    // that could not be read is the one Ctrl+S writes.
    EXPECT_EQ(form->TextDialog.FileName, "");
}

TEST_F(Editor, DropsReadEveryFileInTurn)
{
    WriteFile(dir / "1.txt", "one");
    WriteFile(dir / "2.txt", "two");
    WriteFile(dir / "3.txt", "three");
    form->OpenDroppedFiles({QString::fromStdString(dir / "1.txt"), QString::fromStdString(dir / "2.txt"),
                        QString::fromStdString(dir / "3.txt")});
    EXPECT_EQ(Text(), "three");
    EXPECT_EQ(form->TextDialog.FileName, QString::fromStdString(dir / "3.txt"));

    // The second file fails: the third is not read.
    form->OpenDroppedFiles({QString::fromStdString(dir / "1.txt"), QString::fromStdString(dir / "gone.txt"),
                        QString::fromStdString(dir / "2.txt")});
    EXPECT_EQ(Text(), "one");
    EXPECT_EQ(form->TextDialog.FileName, QString::fromStdString(dir / "1.txt"));
    EXPECT_EQ(errors.size(), 1u);

    // A path of 255 bytes is read.
    const std::string longest = dir / std::string(255 - (dir / "").size(), 'x');
    ASSERT_EQ(longest.size(), 255u);
    WriteFile(longest, "longest");
    form->OpenDroppedFiles({QString::fromStdString(longest)});
    EXPECT_EQ(Text(), "longest");
    EXPECT_EQ(form->TextDialog.FileName, QString::fromStdString(longest));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Editor, ADroppedPathOver255BytesIsRefused)
{
    WriteFile(dir / "1.txt", "one");
    WriteFile(dir / "2.txt", "two");
    form->OpenDroppedFiles({Path("1.txt")});
    // Cut to 255 bytes the path would name this other file.
    const std::string tooLong = dir / std::string(256 - (dir / "").size(), 'x');
    ASSERT_EQ(tooLong.size(), 256u);
    WriteFile(tooLong.substr(0, 255), "some other file");
    form->OpenDroppedFiles({QString::fromStdString(tooLong), Path("2.txt")});
    // The box names the path; nothing is read, the files after it neither.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("PELMO(Version1.0)|"));
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(tooLong)));
    EXPECT_TRUE(errors[0].contains("開けません"));
    EXPECT_EQ(Text(), "one");
    EXPECT_EQ(form->TextDialog.FileName, Path("1.txt"));
}

TEST_F(Editor, TheCommandLineOpensAFileAsADrop)
{
    WriteFile(dir / "song.txt", "cde");
    form->OpenCommandLine({"pelmo_gui", Path("song.txt")});
    EXPECT_EQ(Text(), "cde");
    EXPECT_EQ(form->TextDialog.FileName, Path("song.txt"));
    // It is the current file: Ctrl+S writes there without a dialog.
    SetText("cdefg");
    form->Run(editor::Command::Save);
    EXPECT_EQ(ReadFile(dir / "song.txt"), (Bytes{'c', 'd', 'e', 'f', 'g'}));
    EXPECT_TRUE(offered.empty());

    // No file: nothing happens.  A missing file: the error box, no name.
    auto fresh = std::make_unique<EditorWindow>();
    fresh->ShowError = form->ShowError;
    fresh->OpenCommandLine({"pelmo_gui"});
    EXPECT_TRUE(fresh->TextDialog.FileName.isEmpty());
    fresh->OpenCommandLine({"pelmo_gui", Path("missing.txt")});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(Path("missing.txt")));
    EXPECT_TRUE(fresh->TextDialog.FileName.isEmpty());
    EXPECT_TRUE(fresh->TextBox->toPlainText().isEmpty());
}

// Closing, opening, a drop and the command line ask before unsaved text
// goes: 保存する saves as Ctrl+S would, 保存しない goes on, キャンセル keeps
// the text and the window.
TEST_F(Editor, UnsavedTextIsNeverLostWithoutAQuestion)
{
    struct Action {
        const char* what;
        std::function<bool()> run;  // true when the window closed
    } actions[] = {
        {"close", [&] { return form->close(); }},
        {"open", [&] { return Open("other.txt"), false; }},
        {"drop", [&] { return form->OpenDroppedFiles({Path("other.txt")}), false; }},
        {"command line", [&] { return form->OpenCommandLine({"pelmo_gui", Path("other.txt")}), false; }},
        // The session's end asks; the window stays until the session ends
        // it, with the text as it was.
        {"session end", [&] {
             EXPECT_EQ(form->MaySessionEnd(true), saveAnswer != Answer::Cancel);
             return false;
         }},
    };
    for (const auto& action : actions) {
        for (const Answer answer : {Answer::Save, Answer::DontSave, Answer::Cancel}) {
            SCOPED_TRACE(testing::Message() << action.what << " " << static_cast<int>(answer));
            SetUp();
            questions.clear();
            WriteFile(dir / "mine.txt", "o4 c");
            WriteFile(dir / "other.txt", "o4 e");
            Open("mine.txt");
            EXPECT_TRUE(questions.empty());  // nothing was changed
            form->TextBox->moveCursor(QTextCursor::End);
            form->Button(editor::Control::NoteD)->click();  // "D"
            EXPECT_TRUE(form->Reading->StatusFile->text().startsWith("● mine.txt"));
            saveAnswer = answer;
            const bool closed = action.run();
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0], "「mine.txt」への変更を保存しますか?");
            const std::string saved = answer == Answer::Save ? "o4 cD" : "o4 c";
            EXPECT_EQ(ReadFile(dir / "mine.txt"), Bytes(saved.begin(), saved.end()));
            EXPECT_EQ(closed, answer != Answer::Cancel && std::string(action.what) == "close");
            if (answer == Answer::Cancel) {
                EXPECT_EQ(Text(), "o4 cD");
                EXPECT_EQ(form->TextDialog.FileName, Path("mine.txt"));
            } else if (std::string(action.what) == "session end") {
                EXPECT_EQ(Text(), "o4 cD");
            } else if (!closed) {
                EXPECT_EQ(Text(), "o4 e");
                EXPECT_EQ(form->Reading->StatusFile->text(), "other.txt");
            }
        }
    }
    // A text that cannot be saved stays: the dialog given up, then a failed write.
    SetUp();
    SetText("new");
    form->Button(editor::Control::NoteC)->click();
    saveAnswer = Answer::Save;
    EXPECT_FALSE(form->close());
    answers = {Path("no/such/folder/new.txt")};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(questions.back(), "編集中の文章は保存されていません。保存しますか?");
    EXPECT_EQ(Text(), "Cnew");
}

// A name chosen in the dialog that holds another file is replaced only
// after a question; Ctrl+S to the current file asks nothing.
TEST_F(Editor, ReplacingAnotherFileThroughTheDialogAsksFirst)
{
    WriteFile(dir / "mine.txt", "o4 c");
    WriteFile(dir / "other.txt", "o4 e");
    Open("mine.txt");
    SetText("o4 g");
    struct Case {
        const char* what;
        std::function<void()> save;
        bool yes;
    } cases[] = {
        {"save, no", [&] { form->Run(editor::Command::SaveAs); }, false},
        {"save and make, no", [&] { form->Run(editor::Command::SaveAndMake); }, false},
        {"save, yes", [&] { form->Run(editor::Command::SaveAs); }, true},
        {"save and make, yes", [&] { form->Run(editor::Command::SaveAndMake); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        questions.clear();
        started.clear();
        WriteFile(dir / "other.txt", "o4 e");
        form->TextDialog.FileName = Path("mine.txt");
        replaceAnswer = c.yes;
        answers = {Path("other.txt")};
        c.save();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], "「other.txt」は既にあります。置き換えますか?");
        const std::string other = c.yes ? "o4 g" : "o4 e";
        EXPECT_EQ(ReadFile(dir / "other.txt"), Bytes(other.begin(), other.end()));
        EXPECT_EQ(form->TextDialog.FileName, Path(c.yes ? "other.txt" : "mine.txt"));
        EXPECT_EQ(started.size(), c.yes && std::string(c.what).starts_with("save and make") ? 1u : 0u);
    }
    questions.clear();
    SetText("o4 a");
    form->Run(editor::Command::Save);
    answers = {Path("other.txt")};
    form->Run(editor::Command::SaveAs);  // the current file
    answers = {Path("new.txt")};
    form->Run(editor::Command::SaveAs);  // a free name
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(ReadFile(dir / "new.txt"), (Bytes{'o', '4', ' ', 'a'}));
}

// Full-width letters and digits (the input method left on) are marked,
// counted, and made ASCII by the menu item in one step of undo.
TEST_F(Editor, FullWidthCharactersAreMarkedCountedAndConverted)
{
    SetText("ｏ４　ｔ０４８　ｃｄｅｆｇ ＋ｃ－ｄ＝ｅ");
    form->Reading->Refresh();
    EXPECT_TRUE(form->Reading->StatusText->text().contains("全角17字")) << form->Reading->StatusText->text().toStdString();
    form->Action(editor::Command::HalfWidth)->trigger();
    EXPECT_EQ(Text(), "o4　t048　cdefg +c-d=e");
    form->Reading->Refresh();
    EXPECT_FALSE(form->Reading->StatusText->text().contains("全角"));
    form->TextBox->undo();
    EXPECT_EQ(Text(), "ｏ４　ｔ０４８　ｃｄｅｆｇ ＋ｃ－ｄ＝ｅ");
    form->TextBox->redo();
    EXPECT_EQ(Text(), "o4　t048　cdefg +c-d=e");
}

// F1 with nothing to play and Shift+F1 after the last note start nothing
// and say so in the status line; a text whose WAV file would pass the size
// limit is refused with its length and the limit.
TEST_F(Editor, NothingToPlayIsSaidAndNothingStarts)
{
    struct Case {
        const char* text;
        int caret;  // -1: F1
        const char* said;  // empty: the converter starts
    } cases[] = {
        {"", -1, "演奏する音符がありません"},
        {"o4 r t024 m080", -1, "演奏する音符がありません"},
        {"cde", -1, ""},
        {"cde", 2, ""},
        {"cde r", 3, ""},          // a rest still follows
        {"cde  ", 4, "カーソルより後に演奏する音符がありません"},
        {"cde=fg", 4, ""},         // the second voice from its first note
        {"c=d=e", 4, "カーソルより後に演奏する音符がありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " @" << c.caret);
        started.clear();
        SetText(QString::fromUtf8(c.text));
        if (c.caret < 0) {
            form->Run(editor::Command::Play);
        } else {
            QTextCursor cursor = form->TextBox->textCursor();
            cursor.setPosition(c.caret);
            form->TextBox->setTextCursor(cursor);
            form->Run(editor::Command::PlayFromCaret);
        }
        EXPECT_EQ(started.size(), *c.said ? 0u : 1u);
        if (*c.said) {
            EXPECT_EQ(form->Reading->StatusFile->text(), QString::fromUtf8(c.said));
        }
    }
    // 3500 notes of 62.5 s each (length 100 at tempo 1): 2.4 GB of WAV data.
    SetText(QString::fromStdString("m001 t100 " + std::string(3500, 'c')));
    started.clear();
    form->Run(editor::Command::Play);
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("上限")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("長さ ")) << errors[0].toStdString();
    SetText("c");
    EXPECT_EQ(form->Reading->StatusFile->text(), "● 無題");  // typing shows the file again
}

// Alt and a letter never type into the text; AltGr (Control and Alt) and
// plain keys do.
TEST_F(Editor, AltAndALetterTypeNothing)
{
    form->TextBox->setFocus();
    for (const Qt::Key key : {Qt::Key_F, Qt::Key_C, Qt::Key_H, Qt::Key_1})
        QTest::keyClick(form->TextBox, key, Qt::AltModifier);
    EXPECT_EQ(Text(), "");
    QTest::keyClicks(form->TextBox, "cd");
    EXPECT_EQ(Text(), "cd");
    EXPECT_FALSE(editor::TypesIntoText(true, false));
    EXPECT_TRUE(editor::TypesIntoText(true, true));
    EXPECT_TRUE(editor::TypesIntoText(false, false));
}

// Esc in the edit box ends the player that the editor's F1 started: the
// one that plays the working WAV file.
TEST_F(Editor, EscapeStopsThePlayingTheEditorStarted)
{
    SetText("cde");
    form->Run(editor::Command::Play);
    ASSERT_EQ(started.size(), 1u);
    const std::string wav = form->ProgramFolder + "pelmo.wav";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t player = ::fork();
    ASSERT_GE(player, 0);
    if (player == 0) {
        // A player of the working WAV file, as the converter holds it.
        platform::PlayerLock lock;
        if (lock.Take(wav, [] { return false; }) != platform::PlayerLock::Outcome::Taken) ::_exit(2);
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    QTest::keyClick(form->TextBox, Qt::Key_Escape);
    int status = 0;
    ASSERT_EQ(::waitpid(player, &status, 0), player);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(Text(), "cde");
    ::close(ready[0]);
    ::close(ready[1]);
    QTest::keyClick(form->TextBox, Qt::Key_Escape);  // nothing plays: nothing happens
}

// A file that is no text, opened or dropped, is refused with a message and
// the text stays, with the file Ctrl+S writes to.
TEST_F(Editor, FilesThatAreNoTextAreRefused)
{
    std::string zeroLate(5000, 'c');
    zeroLate[4096] = '\0';
    std::string zeroEarly = "cde";
    zeroEarly += '\0';
    struct Case {
        const char* what;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"WAV", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), true},
        {"MLD", std::string("melo\0\0\0\x20", 8), true},
        {"MIDI", std::string("MThd\0\0\0\x06", 8), true},
        {"a zero byte", zeroEarly, true},
        {"a zero byte after the first 4 KiB", zeroLate, false},
        {"RIFF of no WAV", "RIFF cde", false},
        {"text that begins like one", "mel cde", false},
    };
    WriteFile(dir / "mine.txt", "o4 cde");
    Open("mine.txt");
    SetText("o4 cde edited");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(dir / "file", c.bytes);
        for (int drop = 0; drop < 2; ++drop) {
            errors.clear();
            if (drop) {
                form->OpenDroppedFiles({Path("file")});
            } else {
                Open("file");
            }
            EXPECT_EQ(errors.size(), c.refused ? 1u : 0u);
            if (c.refused) {
                EXPECT_TRUE(errors[0].contains("テキストではない")) << errors[0].toStdString();
                EXPECT_EQ(Text(), "o4 cde edited");
                EXPECT_EQ(form->TextDialog.FileName, Path("mine.txt"));
            } else {
                EXPECT_EQ(Text().size(), static_cast<qsizetype>(c.bytes.size()));
                Open("mine.txt");
                SetText("o4 cde edited");
            }
        }
    }
}

// A MIDI file of one track: C of the middle octave, 480 ticks (a quarter).
const std::string kOneNoteMidi(
    "MThd\0\0\0\x06\0\0\0\x01\x01\xE0"
    "MTrk\0\0\0\x0D\0\x90\x3C\x64\x83\x60\x80\x3C\x40\0\xFF\x2F\0",
    35);

TEST_F(Editor, MidiFilesBecomeANewUnsavedText)
{
    WriteFile(dir / "tune.MID", kOneNoteMidi);
    WriteFile(dir / "cut.mid", kOneNoteMidi.substr(0, 20));
    WriteFile(dir / "mine.txt", "o4 cde");
    const QString made = editor::DecodeMmlText(editor::ReadMidiAsText(dir / "tune.MID").text).text;
    ASSERT_TRUE(made.contains("c")) << made.toStdString();
    auto menu = [&](const std::string& name) {
        form->MidiDialog.Answer = [&, name](const FileDialog&) -> std::optional<QString> { return Path(name); };
        form->Action(editor::Command::ReadMidi)->trigger();
    };
    const struct {
        const char* what;
        std::function<void(const std::string& name)> read;
    } ways[] = {
        {"the menu item", menu},
        {"a drop", [&](const std::string& name) { form->OpenDroppedFiles({Path(name)}); }},
        {"the open dialog", [&](const std::string& name) { Open(name); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        Open("mine.txt");
        SetText("o4 cde edited");
        form->TextBox->document()->setModified(true);
        // Cancel at the question keeps the text and its file.
        questions.clear();
        saveAnswer = Answer::Cancel;
        way.read("tune.MID");
        EXPECT_EQ(questions.size(), 1u);
        EXPECT_EQ(Text(), "o4 cde edited");
        EXPECT_EQ(form->TextDialog.FileName, Path("mine.txt"));
        // A MIDI file that cannot be read says why and keeps them too.
        saveAnswer = Answer::DontSave;
        errors.clear();
        way.read("cut.mid");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].contains("MIDI")) << errors[0].toStdString();
        EXPECT_EQ(Text(), "o4 cde edited");
        EXPECT_EQ(form->TextDialog.FileName, Path("mine.txt"));
        // Read, it is a new text, changed, of no file: saving asks for a name.
        errors.clear();
        way.read("tune.MID");
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? std::string() : errors[0].toStdString());
        EXPECT_EQ(Text(), made);
        EXPECT_TRUE(form->TextDialog.FileName.isEmpty());
        EXPECT_TRUE(form->TextBox->document()->isModified());
        answers.clear();
        offered.clear();
        form->Run(editor::Command::Save);
        EXPECT_EQ(offered.size(), 1u);
        EXPECT_EQ(ReadFile(dir / "tune.MID"), Bytes(kOneNoteMidi.begin(), kOneNoteMidi.end()));
    }
}

TEST_F(Editor, BadFilesNeitherCrashNorHang)
{
    // A 10 MB text.
    std::string big;
    while (big.size() < 10 * 1024 * 1024) big += "cdefgab r t024 o4 cde\r\n";
    WriteFile(dir / "big.txt", big);
    answers = {QString::fromStdString(dir / "big.txt")};
    form->Run(editor::Command::Open);
    EXPECT_EQ(Text().size(), static_cast<qsizetype>(big.size() - big.size() / 23));  // CR LF became one break
    form->Run(editor::Command::Save);
    EXPECT_EQ(ReadFile(dir / "big.txt").size(), big.size());

    // A file that vanishes between the dialog and the read.
    WriteFile(dir / "gone.txt", "abc");
    form->TextDialog.Answer = [&](const FileDialog&) -> std::optional<QString> {
        std::filesystem::remove(dir.path() / "gone.txt");
        return QString::fromStdString(dir / "gone.txt");
    };
    form->Run(editor::Command::Open);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Text().size(), static_cast<qsizetype>(big.size() - big.size() / 23));
}

// A pipe or a device, opened, dropped or named on the command line, is
// refused at once and the text stays; so is a settings file that is one.
TEST_F(Editor, PipesAndDevicesAreRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "tune.mid").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.txt");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.mid");
    SetText("unsaved");
    // A name ending in .mid is read as a MIDI file: that way too.
    for (const char* name : {"fifo.txt", "zero.txt", "tune.mid", "zero.mid"}) {
        SCOPED_TRACE(name);
        errors.clear();
        Open(name);
        form->OpenDroppedFiles({Path(name)});
        form->OpenCommandLine({"pelmo_gui", Path(name)});
        form->MidiDialog.Answer = [&, name](const FileDialog&) -> std::optional<QString> { return Path(name); };
        form->Action(editor::Command::ReadMidi)->trigger();
        EXPECT_EQ(errors.size(), 4u);
        EXPECT_EQ(Text(), "unsaved");
    }

    TempDir config;
    std::filesystem::create_directories(config / "pelmo");
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    for (const char* kind : {"fifo", "zero", "large"}) {
        SCOPED_TRACE(kind);
        const std::string settings = config / "pelmo/editor.conf";
        std::filesystem::remove(settings);
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
        }
        if (std::string(kind) == "zero") std::filesystem::create_symlink("/dev/zero", settings);
        if (std::string(kind) == "large") WriteFile(settings, "sound=off\n" + std::string(1 << 20, '#'));
        EXPECT_TRUE(editor::ReadSoundSetting(config / "pelmo/"));
        EditorWindow fresh;  // shows with the defaults
        EXPECT_TRUE(fresh.SoundOn);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(Editor, ShortcutsReachTheirHandlers)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SetText("cde");
    // F1 plays (it does not open the help).
    QTest::keyClick(form->TextBox, Qt::Key_F1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args.back(), "/p");
    // Ctrl+S with no file name asks for one.
    answers = {QString::fromStdString(dir / "keys.txt")};
    QTest::keyClick(form->TextBox, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadFile(dir / "keys.txt"), (Bytes{'c', 'd', 'e'}));

}

// Sends a drag that enters target and drops there; true when the drag was accepted.
bool DragAndDrop(QWidget* target, const QMimeData& mime)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(QPoint(6, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(6, 6), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return true;
}

TEST_F(Editor, ThePlayersRequestsCountBytesOfTheSavedText)
{
    // "ド" is three bytes in UTF-8, one character in the box.
    SetText(QStringLiteral("ド c\nd"));
    form->Core.GoTo(4);
    EXPECT_EQ(form->TextBox->textCursor().position(), 2);
    EXPECT_EQ(form->TextBox->toPlainText(), QStringLiteral("ド c\nd"));
    form->Core.GoTo(7);  // the line break is CR LF in the file: "d" is byte 7
    EXPECT_EQ(form->TextBox->textCursor().position(), 4);
    form->Core.PlayFrom(4);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args.back(), "/p:4");
}

TEST_F(Editor, FilesDroppedAnywhereOnTheWindowAreRead)
{
    form->show();
    struct Target {
        QWidget* widget;
        const char* name;
    } targets[] = {
        {form->TextBox->viewport(), "TextBox"},
        {form->Field(editor::Control::Title), "Title"},
        {form->Field(editor::Control::Author), "Author"},
        {form->NumberBox(editor::Control::TempoBox)->lineEdit(), "TempoBox"},
        {form->NumberBox(editor::Control::LengthBox)->lineEdit(), "LengthBox"},
        {form->NumberBox(editor::Control::OctaveBox)->lineEdit(), "OctaveBox"},
        {form->Button(editor::Control::NoteC), "NoteC"},
        {form.get(), "Window"},
    };
    auto fieldTexts = [&] {
        return QStringList{form->Field(editor::Control::Title)->text(), form->Field(editor::Control::Author)->text(), form->NumberBox(editor::Control::TempoBox)->currentText(),
                           form->NumberBox(editor::Control::LengthBox)->currentText(), form->NumberBox(editor::Control::OctaveBox)->currentText()};
    };
    const QStringList before = fieldTexts();
    for (const auto& t : targets) {
        const std::string name = std::string(t.name) + ".txt";
        WriteFile(dir / name, "dropped on " + std::string(t.name));
        // A file manager sends the file's address as text too.
        QMimeData mime;
        const QUrl url = QUrl::fromLocalFile(Path(name));
        mime.setUrls({url});
        mime.setText(url.toString());
        EXPECT_TRUE(DragAndDrop(t.widget, mime)) << t.name;
        EXPECT_EQ(Text(), "dropped on " + QString(t.name)) << t.name;
        EXPECT_EQ(form->TextDialog.FileName, Path(name)) << t.name;
        EXPECT_EQ(fieldTexts(), before) << t.name;
    }
    // Dropped text is still the field's own affair.
    QMimeData words;
    words.setText("My Song");
    form->Field(editor::Control::Title)->clear();
    EXPECT_TRUE(DragAndDrop(form->Field(editor::Control::Title), words));
    EXPECT_EQ(form->Field(editor::Control::Title)->text(), "My Song");
    EXPECT_EQ(form->TextDialog.FileName, Path("Window.txt"));
}

// A name whose bytes are no UTF-8 (Shift-JIS, from Windows), given on the
// command line or dropped, opens, is saved to and reaches the converter as
// those bytes.
TEST_F(Editor, AShiftJisNameKeepsItsBytes)
{
    const std::string name = dir / "\x83\x65\x83\x58\x83\x67.txt";  // テスト.txt in Shift-JIS
    const struct {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"command line", [&] {
             std::string program = "pelmo_gui", file = name;
             char* argv[] = {program.data(), file.data(), nullptr};
             form->OpenCommandLine(2, argv);
         }},
        {"drop", [&] {
             QMimeData mime;
             mime.setUrls({QUrl::fromEncoded("file://" + QByteArray::fromStdString(name).toPercentEncoding("/"))});
             EXPECT_TRUE(DragAndDrop(form->TextBox->viewport(), mime));
         }},
    };
    form->show();
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        SetUp();
        started.clear();
        form->show();
        WriteFile(name, "cde");
        way.open();
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].toStdString());
        EXPECT_EQ(Text(), "cde");
        SetText("cdefg");
        form->Run(editor::Command::Save);
        EXPECT_EQ(ReadFile(name), (Bytes{'c', 'd', 'e', 'f', 'g'}));
        EXPECT_TRUE(offered.empty());
        // Save-and-make writes the same file and hands that name on.
        answers = {std::nullopt};
        offered.clear();
        form->TextDialog.Answer = [&](const FileDialog& d) -> std::optional<QString> { return d.FileName; };
        form->Run(editor::Command::SaveAndMake);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].args.at(0), name);
    }
}

TEST(CommandLines, PiecesJoinedAsTheyStand)
{
    struct Case {
        std::string line, expected;
    } cases[] = {
        {editor::PlayCommandLine("/opt/tools/", "タイトル", "作者"),
         "/opt/tools/pelmo /opt/tools/pelmo.txt タイトル 作者 /p"},
        {editor::PlayCommandLine("/opt/my tools/", "My Song", ""), "/opt/my tools/pelmo /opt/my tools/pelmo.txt My Song  /p"},
        {editor::SaveAndMakeCommandLine("/t/", "/home/a b/s.txt", "", "me"), "/t/pelmo /home/a b/s.txt  me"},
        {editor::SaveAndMakeCommandLine("/t/", "/s.txt", "x", ""), "/t/pelmo /s.txt x "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

TEST_F(Editor, PlayWritesTheWorkingTextAndStartsTheConverter)
{
    const std::string folder = form->ProgramFolder;
    SetText("cde\nfg");
    form->Field(editor::Control::Title)->setText("My Song");
    // Twice: the working text is written again, a second converter starts.
    form->Run(editor::Command::Play);
    SetText("cde\nfga");
    form->Run(editor::Command::Play);
    EXPECT_EQ(ReadFile(folder + "pelmo.txt"), (Bytes{'c', 'd', 'e', '\r', '\n', 'f', 'g', 'a'}));
    ASSERT_EQ(started.size(), 2u);
    for (const auto& s : started) {
        EXPECT_EQ(s.program, folder + "pelmo");
        EXPECT_EQ(s.args, (std::vector<std::string>{folder + "pelmo.txt", "My Song", "作者", "/p"}));
    }
    EXPECT_TRUE(form->TextDialog.FileName.isEmpty());  // playing never sets the file name
    EXPECT_TRUE(offered.empty());
}

// A converter that cannot be started (none beside the editor) is named in
// the error box, by each door that starts it; the text stays.
TEST_F(Editor, AConverterThatCannotStartIsNamed)
{
    // The real start (a window's own start refers to that window: none is
    // borrowed from another).
    form->StartProgram = [](const std::string& program, const std::vector<std::string>& args) {
        platform::StartProgram(program, args);
    };
    const QString expected = EditorWindow::kApplicationTitle + "|「" + Path("pelmo") + "」を起動できません。\n" +
                             QString::fromLocal8Bit(platform::EInOutError(ENOENT, "", "").Reason());
    SetText("o5c");
    form->Run(editor::Command::Play);
    form->SoundOn = true;
    form->TextBox->moveCursor(QTextCursor::End);
    form->Button(editor::Control::NoteG)->click();
    answers = {Path("made.txt")};
    form->Run(editor::Command::SaveAndMake);
    EXPECT_EQ(errors, (std::vector<QString>{expected, expected, expected}));
    EXPECT_EQ(Text(), "o5cG");
    EXPECT_EQ(ReadFile(dir / "made.txt"), (Bytes{'o', '5', 'c', 'G'}));
}

TEST_F(Editor, SaveAndMakeWritesTheChosenFileThenStartsTheConverter)
{
    SetText("cde");
    form->Field(editor::Control::Title)->setText("My Song");
    // Cancelled: nothing written, nothing started.
    form->Run(editor::Command::SaveAndMake);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});

    answers = {Path("song.txt")};
    form->Run(editor::Command::SaveAndMake);
    EXPECT_EQ(ReadFile(dir / "song.txt"), (Bytes{'c', 'd', 'e'}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, form->ProgramFolder + "pelmo");
    EXPECT_EQ(started[0].args, (std::vector<std::string>{dir / "song.txt", "My Song", "作者"}));
    EXPECT_EQ(form->TextDialog.FileName, Path("song.txt"));

    // A write that fails starts nothing, and the name stays no file of the
    // text's.
    answers = {Path("no/such.txt")};
    form->Run(editor::Command::SaveAndMake);
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(form->TextDialog.FileName, Path("song.txt"));
}

TEST_F(Editor, SaveAndMakeRefusesANameTheConverterRefuses)
{
    SetText("cde");
    for (const char* name : {"keep.wav", "keep.WAV", "keep.dat", "keep.mld"}) {
        WriteFile(dir / name, "precious");
        answers = {Path(name)};
        form->Run(editor::Command::SaveAndMake);
        EXPECT_EQ(ReadFile(dir / name), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'})) << name;
    }
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(errors.size(), 4u);
    // None of them becomes the file Ctrl+S writes.
    EXPECT_EQ(form->TextDialog.FileName, "");
    EXPECT_TRUE(errors[0].contains(Path("keep.wav")));
    EXPECT_TRUE(errors[0].contains(".wav"));
    // The converter writes no MIDI file for the editor: ".mid" is a text's name.
    answers = {Path("song.mid")};
    form->Run(editor::Command::SaveAndMake);
    EXPECT_EQ(ReadFile(dir / "song.mid"), (Bytes{'c', 'd', 'e'}));
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Editor, HelpShowsTheReadme)
{
    // Missing: the error box names it, nothing is started.
    form->Action(editor::Command::Help)->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(form->ProgramFolder + "readme.txt")));
    EXPECT_TRUE(viewed.empty());

    WriteFile(form->ProgramFolder + "readme.txt", "PELMO の説明\r\n二行目");
    form->Action(editor::Command::Help)->trigger();
    EXPECT_EQ(viewed, std::vector<std::string>{form->ProgramFolder + "readme.txt"});
    EXPECT_EQ(form->findChild<QDialog*>("HelpWindow"), nullptr);
    EXPECT_TRUE(started.empty());

    // The desktop cannot show it: the editor's own window does, read-only.
    viewerShows = false;
    form->Action(editor::Command::Help)->trigger();
    auto* window = form->findChild<QDialog*>("HelpWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* view = window->findChild<QPlainTextEdit*>("HelpText");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toPlainText(), "PELMO の説明\n二行目");
    EXPECT_TRUE(view->isReadOnly());
    form->Action(editor::Command::Help)->trigger();  // again: the same window
    EXPECT_EQ(form->findChildren<QDialog*>("HelpWindow").size(), 1);
    EXPECT_EQ(errors.size(), 1u);
}

// The desktop's own viewer, as the editor starts it: with no program to
// start it the help window shows instead.
TEST_F(Editor, HelpWithoutAnOpenerShowsItsOwnWindow)
{
    WriteFile(form->ProgramFolder + "readme.txt", "help");
    EditorWindow real;
    real.ProgramFolder = form->ProgramFolder;
    real.ShowError = form->ShowError;
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    ::setenv("PATH", (dir / "empty").c_str(), 1);  // no xdg-open anywhere
    real.Run(editor::Command::Help);
    ::setenv("PATH", saved.c_str(), 1);
    QDialog* window = nullptr;
    for (int i = 0; i < 100 && !window; ++i) {
        QTest::qWait(50);
        window = real.findChild<QDialog*>("HelpWindow");
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("HelpText")->toPlainText(), "help");
    EXPECT_TRUE(errors.empty());
}

TEST_F(Editor, AFileTooLargeForTheEditBoxIsRefused)
{
    SetText("unsaved");
    // Sparse, so that it costs no disk: one byte more than the edit box takes.
    {
        std::ofstream big(dir / "big.log", std::ios::binary);
    }
    std::filesystem::resize_file(dir / "big.log", editor::kLargestText + 1);
    answers = {Path("big.log"), QStringLiteral("/dev/zero")};
    form->Run(editor::Command::Open);
    form->Run(editor::Command::Open);
    form->OpenDroppedFiles({Path("big.log"), Path("never.txt")});
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(errors[0].contains(Path("big.log")));
    EXPECT_TRUE(errors[0].contains("大きすぎて"));
    EXPECT_TRUE(errors[1].contains("/dev/zero"));
    EXPECT_EQ(Text(), "unsaved");
}

// A file that fits the edit box but not the memory the program may have.
TEST_F(Editor, AFileLargerThanTheMemoryIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ends the program when memory runs out";
#endif
    std::string text(48u * 1024 * 1024, 'c');
    WriteFile(dir / "large.txt", text);
    text.clear();
    text.shrink_to_fit();
    SetText("unsaved");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for what the program holds now and a little more, not for the text.
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        std::ifstream status("/proc/self/statm");
        std::size_t pages = 0;
        status >> pages;
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + 96u * 1024 * 1024;
        ::setrlimit(RLIMIT_AS, &limit);
        answers = {Path("large.txt")};
        form->Run(editor::Command::Open);
        ::_exit(errors.size() == 1 && Text() == "unsaved" ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the editor ended";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Closing removes the working files this run made, and nothing else: the
// WAV and MLD files are this run's when its converter made them (they lay
// there when its player ended) and nobody changed them since.
TEST_F(Editor, ClosingRemovesTheWorkingFilesOfThisRunOnly)
{
    const std::string folder = form->ProgramFolder;
    SetText("cde");
    form->Run(editor::Command::Play);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args[0], folder + "pelmo.txt");
    for (const char* name : {"pelmo.wav", "pelmo.mld", "readme.txt", "pelmo.TXT", "song.txt"})
        WriteFile(folder + name, "x");
    form->Core.PlayersEnded();
    form->close();
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pelmo.TXT", "readme.txt", "song.txt"}));
    form->FinishClosing();  // nothing there: nothing happens
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pelmo.TXT", "readme.txt", "song.txt"}));
}

// A pelmo.wav or pelmo.mld that the user puts in the program folder after
// F1 (none there, or in place of what the converter made) is the user's: the
// next F1 plays from the private folder, and closing leaves it.
TEST_F(Editor, FilesTheUserAddsAfterPlayingStay)
{
    TempDir run;
    ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
    const std::string folder = form->ProgramFolder;
    auto Of = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    struct Case {
        const char* what;
        bool converterMadeThem;  // the player ended with its files there
    } cases[] = {{"added while none was there", false}, {"put over the converter's", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText("cde");
        form->Run(editor::Command::Play);
        ASSERT_EQ(started.back().args[0], folder + "pelmo.txt");
        if (c.converterMadeThem) {
            WriteFile(folder + "pelmo.wav", "made");
            WriteFile(folder + "pelmo.mld", "made");
        }
        form->Core.PlayersEnded();
        std::filesystem::remove(folder + "pelmo.wav");
        std::filesystem::remove(folder + "pelmo.mld");
        WriteFile(folder + "pelmo.wav", "the user's wav");
        WriteFile(folder + "pelmo.mld", "the user's mld");
        form->Run(editor::Command::Play);
        EXPECT_EQ(started.back().args[0], run / "pelmo/pelmo.txt");
        // The player of the private folder ends: nothing of the program
        // folder becomes this run's.
        form->Core.PlayersEnded();
        form->close();
        EXPECT_EQ(ReadFile(folder + "pelmo.wav"), Of("the user's wav"));
        EXPECT_EQ(ReadFile(folder + "pelmo.mld"), Of("the user's mld"));
        // This run's working text goes: only the user's files stay.
        EXPECT_FALSE(std::filesystem::exists(folder + "pelmo.txt"));
        EXPECT_FALSE(std::filesystem::exists(run / "pelmo/pelmo.txt"));
        std::filesystem::remove(folder + "pelmo.wav");
        std::filesystem::remove(folder + "pelmo.mld");
        started.clear();
        SetUp();
    }
    ::unsetenv("XDG_RUNTIME_DIR");
}

// The user's own pelmo.txt, pelmo.wav and pelmo.mld in the program folder
// are never emptied, overwritten or deleted: the editor plays from its
// private folder instead.
TEST_F(Editor, TheUsersOwnFilesInTheProgramFolderStay)
{
    TempDir run;
    ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
    const std::string folder = form->ProgramFolder;
    const std::map<std::string, std::string> users = {
        {"pelmo.txt", "o4 cdefg\r\n"}, {"pelmo.wav", "RIFF of the user's"}, {"pelmo.mld", "melo of the user's"}};
    struct Case {
        const char* what;
        std::vector<std::string> present;  // of the user's three files
    } cases[] = {{"all three", {"pelmo.txt", "pelmo.wav", "pelmo.mld"}}, {"the text alone", {"pelmo.txt"}},
                 {"the WAV alone", {"pelmo.wav"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : editor::kWorkingNames) std::filesystem::remove(folder + name);
        for (const auto& name : c.present) WriteFile(folder + name, users.at(name));
        // Started and closed.
        form->close();
        SetUp();
        // Opened, edited, played, closed.
        if (std::filesystem::exists(folder + "pelmo.txt")) Open("pelmo.txt");
        SetText(Text() + "ab");
        form->Run(editor::Command::Play);
        ASSERT_EQ(started.size(), 1u);
        const std::string work = started[0].args[0];
        EXPECT_EQ(work, run / "pelmo/pelmo.txt");
        form->Run(editor::Command::Play);  // again, the same folder
        ASSERT_EQ(started.size(), 2u);
        EXPECT_EQ(started[1].args[0], work);
        form->close();
        EXPECT_FALSE(std::filesystem::exists(work));
        for (const auto& name : c.present) EXPECT_EQ(ReadFile(folder + name), Bytes(users.at(name).begin(), users.at(name).end())) << name;
        started.clear();
        SetUp();
    }
    ::unsetenv("XDG_RUNTIME_DIR");
}

// A file the user saves under the working text's name while the editor
// plays from the program folder becomes the user's: later plays go to the
// private folder and closing leaves it.
TEST_F(Editor, ATextSavedOverTheWorkingTextBecomesTheUsers)
{
    TempDir run;
    ::setenv("XDG_RUNTIME_DIR", run.path().c_str(), 1);
    SetText("cde");
    form->Run(editor::Command::Play);
    EXPECT_EQ(started.back().args[0], form->ProgramFolder + "pelmo.txt");
    SetText("mine");
    answers = {Path("pelmo.txt")};
    form->Run(editor::Command::SaveAs);
    form->Run(editor::Command::Play);
    EXPECT_EQ(started.back().args[0], run / "pelmo/pelmo.txt");
    form->close();
    EXPECT_EQ(ReadFile(form->ProgramFolder + "pelmo.txt"), (Bytes{'m', 'i', 'n', 'e'}));
    ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// F1 in the editor starts the real converter, which writes the working WAV
// file in the program folder and plays it into SDL's file-writing audio driver.
TEST(EditorEndToEnd, PlayWritesAndPlaysTheWorkingFile)
{
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    CopyConverter(PELMO_CONVERTER_FILE, PELMO_LIBRARY_FILE, folder);
    const std::string played = dir / "played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", played.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    EditorWindow form;
    form.ProgramFolder = folder;
    int exitStatus = -1;
    form.StartProgram = [&](const std::string& program, const std::vector<std::string>& args) {
        // Run it as the editor would, but wait for it here.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        waitpid(pid, &exitStatus, 0);
    };
    form.TextBox->setPlainText("m100 t024 cdefgab = t024 gab");
    form.Action(editor::Command::Play)->trigger();
    ASSERT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);

    const Bytes wav = ReadFile(folder + "pelmo.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(LE16(wav, 22), 2);
    const Bytes samples = Samples(wav);
    const Bytes out = ReadFile(played);
    ASSERT_GE(out.size(), samples.size());
    // While the device is still paused SDL writes silence (128) to it; a
    // busy machine lets some of it through before the samples.
    const auto at = std::search(out.begin(), out.end(), samples.begin(), samples.end());
    ASSERT_NE(at, out.end()) << "the samples were not played";
    EXPECT_TRUE(std::all_of(out.begin(), at, [](std::uint8_t b) { return b == 128; }));

    EXPECT_TRUE(Exists(folder + "pelmo.mld"));

    // The player's channel has ended (the test waited for the program).
    form.Core.PlayersEnded();
    form.close();
    EXPECT_FALSE(Exists(folder + "pelmo.mld"));
    EXPECT_FALSE(Exists(folder + "pelmo.txt"));
    EXPECT_FALSE(Exists(folder + "pelmo.wav"));
}

// The real converter, started with the editor's words and waited for; no
// window, sound into SDL's file-writing driver.  Its exit status.
int RunConverter(const std::string& program, const std::vector<std::string>& args, const std::string& sound)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        bool kept = true;
        for (const char* name : {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY=", "SDL_"})
            kept = kept && v.rfind(name, 0) != 0;
        if (kept) env.push_back(v);
    }
    env.push_back("SDL_AUDIODRIVER=disk");
    env.push_back("SDL_DISKAUDIOFILE=" + sound);
    env.push_back("SDL_DISKAUDIODELAY=0");
    std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Paths with blanks reach the converter as they stand, through the real F1
// and save-and-make: a decoy under the first word is never converted.
TEST(EditorEndToEnd, PathsWithBlanksReachTheConverterExactly)
{
    TempDir dir;
    struct Case {
        const char* folder;  // the program folder, under dir
        const char* saved;   // the file save-and-make writes, under dir
        const char* decoy;   // a text under the saved path's first word, under dir
        const char* folderDecoy;  // the same for the program folder
    } cases[] = {
        {"my  tools", "two  spaces.txt", "two", "my"},
        {"tab\there", "trailing .txt", "trailing", "tab"},
        {" leading", " lead.txt", "lead", "leading"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = dir / c.folder + "/";
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(dir / c.folder, std::filesystem::perms(0755));
        CopyConverter(PELMO_CONVERTER_FILE, PELMO_LIBRARY_FILE, folder);
        WriteFile(dir / c.decoy, "cdefgab");
        WriteFile(dir / c.folderDecoy, "cdefgab");

        EditorWindow form;
        form.ProgramFolder = folder;
        std::vector<int> statuses;
        form.StartProgram = [&](const std::string& program, const std::vector<std::string>& args) {
            statuses.push_back(RunConverter(program, args, dir / "played.raw"));
        };
        form.ShowError = [](const QString&, const QString& m) { ADD_FAILURE() << m.toStdString(); };
        form.TextBox->setPlainText("t024 cde");
        form.Action(editor::Command::Play)->trigger();
        form.TextDialog.Answer = [&](const FileDialog&) -> std::optional<QString> {
            return QString::fromStdString(dir / c.saved);
        };
        form.Action(editor::Command::SaveAndMake)->trigger();
        EXPECT_EQ(statuses, (std::vector<int>{0, 0}));
        EXPECT_TRUE(Exists(folder + "pelmo.wav"));
        const std::string saved = dir / c.saved;
        EXPECT_TRUE(Exists(saved.substr(0, saved.size() - 4) + ".wav"));
        EXPECT_FALSE(Exists(dir / c.decoy + ".wav"));
        EXPECT_FALSE(Exists(dir / c.folderDecoy + ".wav"));
        form.close();
    }
}

}  // namespace
