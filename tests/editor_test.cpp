// The editor window, on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sys/resource.h>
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
#include <QTextCursor>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "launch.h"
#include "mmlfile.h"
#include "pelmo_gui0.h"
#include "platform/codepage.h"
#include "platform/io.h"
#include "textbytes.h"
#include "test_util.h"

namespace {

using namespace testutil;

struct Started {
    std::string program;
    std::vector<std::string> args;
};

// A window whose dialog, error box and program starts are answered by the test.
class Editor : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->ProgramFolder = dir.path().string() + "/";
        form->load1.Answer = [this](const TOpenDialog& d) -> std::optional<QString> {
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
    }
    QString Path(const std::string& name) const { return QString::fromStdString(dir / name); }
    void Open(const std::string& name)
    {
        answers = {Path(name)};
        form->Open1Click();
    }
    QString Text() const { return form->Memo1->toPlainText(); }
    void SetText(const QString& t) { form->Memo1->setPlainText(t); }

    TempDir dir;
    std::unique_ptr<TForm1> form;
    std::vector<std::optional<QString>> answers;
    std::vector<QString> offered;
    std::vector<QString> errors;
    std::vector<Started> started;
    std::vector<std::string> viewed;
    bool viewerShows = true;
};

TEST_F(Editor, WindowLayout)
{
    EXPECT_EQ(form->windowTitle(), "PELMO(Version1.1)");
    // The status line under the edit box adds its height.
    EXPECT_EQ(form->centralWidget()->size(), QSize(519, 387 + 18));
    EXPECT_EQ(form->pos(), QPoint(192, 109));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());

    struct Control {
        QWidget* w;
        const char* name;
        QRect geometry;
        QString text;
        QString hint;
    } controls[] = {
        {form->Memo1, "Memo1", {8, 72, 505, 305}, "", ""},
        {form->Button1, "Button1", {16, 40, 33, 25}, "ド", ""},
        {form->Button2, "Button2", {56, 40, 33, 25}, "レ", ""},
        {form->Button3, "Button3", {96, 40, 33, 25}, "ミ", ""},
        {form->Button4, "Button4", {136, 40, 33, 25}, "ファ", ""},
        {form->Button5, "Button5", {176, 40, 33, 25}, "ソ", ""},
        {form->Button6, "Button6", {216, 40, 33, 25}, "ラ", ""},
        {form->Button7, "Button7", {256, 40, 33, 25}, "シ", ""},
        {form->Button8, "Button8", {296, 40, 33, 25}, "休", ""},
        {form->ComboBox1, "ComboBox1", {8, 8, 65, 21}, "050", "曲の速さ"},
        {form->ComboBox2, "ComboBox2", {120, 8, 65, 21}, "050", "音の長さ"},
        {form->Button9, "Button9", {80, 8, 33, 25}, "M", "曲の速さ"},
        {form->Button10, "Button10", {192, 8, 33, 25}, "T", "音の長さ"},
        {form->Edit1, "Edit1", {344, 8, 169, 21}, "タイトル", "タイトル"},
        {form->Edit2, "Edit2", {344, 40, 169, 21}, "作者", "作者"},
        {form->ComboBox3, "ComboBox3", {232, 8, 65, 21}, "4", "オクターブ"},
        {form->Button11, "Button11", {304, 8, 33, 25}, "O", "オクターブ"},
    };
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        const auto& c = controls[i];
        EXPECT_EQ(c.w->objectName(), c.name);
        EXPECT_EQ(c.w->geometry(), c.geometry) << c.name;
        EXPECT_EQ(c.w->toolTip(), c.hint) << c.name;
        QString text;
        if (auto* b = qobject_cast<QPushButton*>(c.w)) text = b->text();
        if (auto* e = qobject_cast<QLineEdit*>(c.w)) text = e->text();
        if (auto* cb = qobject_cast<QComboBox*>(c.w)) text = cb->currentText();
        if (auto* m = qobject_cast<QPlainTextEdit*>(c.w)) text = m->toPlainText();
        EXPECT_EQ(text, c.text) << c.name;
        // Tab goes from each control to the next one of the table.
        if (i + 1 < std::size(controls)) {
            QWidget* next = c.w->nextInFocusChain();
            while (c.w->isAncestorOf(next)) next = next->nextInFocusChain();
            EXPECT_EQ(next, controls[i + 1].w) << c.name;
        }
    }
    EXPECT_EQ(form->ComboBox1->count(), 100);
    EXPECT_EQ(form->ComboBox1->itemText(0), "001");
    EXPECT_EQ(form->ComboBox2->itemText(99), "100");
    EXPECT_EQ(form->ComboBox3->count(), 0);
}

TEST_F(Editor, Menu)
{
    const auto top = form->MainMenu1->actions();
    ASSERT_EQ(top.size(), 2);
    EXPECT_EQ(top[0]->text(), "ファイル");
    EXPECT_EQ(top[1]->text(), "ヘルプ");
    EXPECT_EQ(top[1]->menu(), nullptr);
    const auto items = form->File1->actions();
    ASSERT_EQ(items.size(), 8);
    const char* captions[] = {"開く", "保存", "上書き保存", "保存＋MLD作成＋WAV作成", "", "編集中をWAV演奏",
                              "カーソル位置から演奏", "音符ボタンで音を鳴らす"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(items[i]->text(), QString::fromUtf8(captions[i]));
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(form->Save2->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(form->MLD1->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(form->MLD3->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
    EXPECT_TRUE(form->Sound1->isCheckable());
    // The plus signs are full-width: Shift-JIS 81 7B.
    EXPECT_EQ(platform::codepage::Utf8ToSjis(form->MLD2->text().toStdString(), false),
              "\x95\xdb\x91\xb6\x81{MLD\x8d\xec\x90\xac\x81{WAV\x8d\xec\x90\xac");
}

TEST_F(Editor, ButtonsInsertLettersAndCommands)
{
    struct Case {
        QPushButton* button;
        QString inserted;
    } cases[] = {
        {form->Button1, "C"}, {form->Button2, "D"}, {form->Button3, "E"}, {form->Button4, "F"},
        {form->Button5, "G"}, {form->Button6, "A"}, {form->Button7, "B"}, {form->Button8, "R"},
        {form->Button9, "M050"}, {form->Button10, "T050"}, {form->Button11, "O4"},
    };
    for (const auto& c : cases) {
        // With no selection the text goes in at the caret.
        SetText("xy");
        QTextCursor cur = form->Memo1->textCursor();
        cur.setPosition(1);
        form->Memo1->setTextCursor(cur);
        c.button->click();
        EXPECT_EQ(Text(), "x" + c.inserted + "y");
        EXPECT_EQ(form->Memo1->textCursor().position(), 1 + c.inserted.size());
        // A selection is replaced.
        SetText("abcd");
        cur = form->Memo1->textCursor();
        cur.setPosition(1);
        cur.setPosition(3, QTextCursor::KeepAnchor);
        form->Memo1->setTextCursor(cur);
        c.button->click();
        EXPECT_EQ(Text(), "a" + c.inserted + "d");
    }
    SetText("");
    form->ComboBox1->setEditText("120");
    form->Button9->click();
    form->ComboBox1->setEditText("");
    form->Button9->click();
    form->ComboBox2->setEditText("xyz");
    form->Button10->click();
    EXPECT_EQ(Text(), "M120MTxyz");
}

TEST_F(Editor, OpenSaveAndOverwriteSave)
{
    // Ctrl+S with no file name asks, as Save does.
    SetText("cde\nfga");
    answers = {QString::fromStdString(dir / "a.mml")};
    form->Save2Click();
    EXPECT_EQ(ReadFile(dir / "a.mml"), (Bytes{'c', 'd', 'e', '\r', '\n', 'f', 'g', 'a'}));
    // Then it writes straight to that file, replacing it.
    SetText("c");
    form->Save2Click();
    EXPECT_EQ(ReadFile(dir / "a.mml"), (Bytes{'c'}));
    EXPECT_EQ(offered.size(), 1u);

    // Cancelling changes nothing.
    form->Open1Click();
    form->Save1Click();
    EXPECT_EQ(form->load1.FileName, QString::fromStdString(dir / "a.mml"));
    EXPECT_EQ(Text(), "c");

    WriteFile(dir / "lf.txt", "a\nb\rc\r\nd\n");
    answers = {QString::fromStdString(dir / "lf.txt")};
    form->Open1Click();
    EXPECT_EQ(Text(), "a\nb\nc\nd\n");
    EXPECT_EQ(offered.back(), QString::fromStdString(dir / "a.mml"));  // the dialog offers the current name
    form->Save2Click();
    EXPECT_EQ(ReadFile(dir / "lf.txt"), (Bytes{'a', '\r', '\n', 'b', '\r', '\n', 'c', '\r', '\n', 'd', '\r', '\n'}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Editor, ShiftJisFileKeepsItsBytes)
{
    // "ドレミ" in Shift-JIS, then MML.
    const std::string sjis = "\x83h\x83\x8c\x83~\r\ncde\r\n\x82\xa0";
    WriteFile(dir / "old.txt", sjis);
    answers = {QString::fromStdString(dir / "old.txt")};
    form->Open1Click();
    EXPECT_EQ(Text(), "ドレミ\ncde\nあ");
    form->Save2Click();
    EXPECT_EQ(ReadFile(dir / "old.txt"), Bytes(sjis.begin(), sjis.end()));
    // A character Shift-JIS cannot hold is kept, in UTF-8.
    form->Memo1->appendPlainText("🎵");
    form->Save2Click();
    EXPECT_EQ(editor::ReadMmlFile(dir / "old.txt").text, "ドレミ\ncde\nあ\n🎵");
}

TEST_F(Editor, EveryByteSurvivesAnUnchangedSave)
{
    std::string everyByte;  // but CR and LF, whose rule is below
    for (int b = 0; b < 256; ++b)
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
        {"zero and end-of-text bytes", std::string("c\0d\x1a" "e", 5), QString("c") + QChar(0) + "d\x1a" "e"},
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
        form->Save2Click();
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
        QTextCursor cur = form->Memo1->textCursor();
        cur.movePosition(QTextCursor::Start);
        cur.movePosition(QTextCursor::Down);
        cur.movePosition(QTextCursor::EndOfBlock);
        form->Memo1->setTextCursor(cur);
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, "ソ");
        QApplication::sendEvent(form->Memo1, &typed);
        form->Save2Click();
        EXPECT_EQ(ReadFile(dir / "t.txt"), Bytes(c.after.begin(), c.after.end())) << c.what;
    }
}

TEST_F(Editor, AFailedSaveLeavesTheOldFileWhole)
{
    // A disk that fills up after the first 16 KB of the new text.
    WriteFile(dir / "song.txt", "old text");
    SetText(QString(65536, 'c'));
    for (auto save : {&TForm1::Save2Click, &TForm1::Save1Click, &TForm1::MLD2Click}) {
        answers = {Path("song.txt")};
        {
            FileSizeLimit full(16384);
            (form.get()->*save)();
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].contains(Path("song.txt")));
        errors.clear();
        EXPECT_EQ(ReadFile(dir / "song.txt"), (Bytes{'o', 'l', 'd', ' ', 't', 'e', 'x', 't'}));
        EXPECT_EQ(dir.Files(), std::vector<std::string>{"song.txt"});  // no temporary left
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(Text(), QString(65536, 'c'));
    // With room again the same save goes through.
    form->Save2Click();
    EXPECT_EQ(ReadFile(dir / "song.txt").size(), 65536u);
}

TEST_F(Editor, ButtonInsertionsAreUndoneWithCtrlZ)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SetText("x");
    form->Memo1->moveCursor(QTextCursor::End);
    // Each click is one step, undone while the button keeps the focus.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    QTest::mouseClick(form->Button9, Qt::LeftButton);
    QTest::mouseClick(form->Button2, Qt::LeftButton);
    EXPECT_EQ(Text(), "xCM050D");
    EXPECT_EQ(QApplication::focusWidget(), form->Button2);
    QTest::keyClick(form->Button2, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "xCM050");
    QTest::keyClick(form->Button2, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "xC");
    QTest::keyClick(form->Button2, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(), "xCM050");
    // A field with the focus takes back its own typing, not the edit box's.
    form->Edit1->setFocus();
    form->Edit1->selectAll();
    QTest::keyClicks(form->Edit1, "Song");
    QTest::keyClick(form->Edit1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->Edit1->text(), "タイトル");
    EXPECT_EQ(Text(), "xCM050");
}

TEST_F(Editor, FailuresShowTheErrorBox)
{
    SetText("cde");
    answers = {QString::fromStdString(dir / "no/such/folder.txt"), QString::fromStdString(dir / "missing.txt")};
    form->Save1Click();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("PELMO(Version1.0)|"));
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(dir / "no/such/folder.txt")));
    form->Open1Click();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_TRUE(errors[1].contains("missing.txt"));
    EXPECT_EQ(Text(), "cde");
    EXPECT_EQ(form->load1.FileName, QString::fromStdString(dir / "missing.txt"));
}

TEST_F(Editor, DropsReadEveryFileInTurn)
{
    WriteFile(dir / "1.txt", "one");
    WriteFile(dir / "2.txt", "two");
    WriteFile(dir / "3.txt", "three");
    form->WM_DropFiles({QString::fromStdString(dir / "1.txt"), QString::fromStdString(dir / "2.txt"),
                        QString::fromStdString(dir / "3.txt")});
    EXPECT_EQ(Text(), "three");
    EXPECT_EQ(form->load1.FileName, QString::fromStdString(dir / "3.txt"));

    // The second file fails: the third is not read.
    form->WM_DropFiles({QString::fromStdString(dir / "1.txt"), QString::fromStdString(dir / "gone.txt"),
                        QString::fromStdString(dir / "2.txt")});
    EXPECT_EQ(Text(), "one");
    EXPECT_EQ(form->load1.FileName, QString::fromStdString(dir / "1.txt"));
    EXPECT_EQ(errors.size(), 1u);

    // A path of 255 bytes is read.
    const std::string longest = dir / std::string(255 - (dir / "").size(), 'x');
    ASSERT_EQ(longest.size(), 255u);
    WriteFile(longest, "longest");
    form->WM_DropFiles({QString::fromStdString(longest)});
    EXPECT_EQ(Text(), "longest");
    EXPECT_EQ(form->load1.FileName, QString::fromStdString(longest));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Editor, ADroppedPathOver255BytesIsRefused)
{
    WriteFile(dir / "1.txt", "one");
    WriteFile(dir / "2.txt", "two");
    form->WM_DropFiles({Path("1.txt")});
    // Cut to 255 bytes the path would name this other file.
    const std::string tooLong = dir / std::string(256 - (dir / "").size(), 'x');
    ASSERT_EQ(tooLong.size(), 256u);
    WriteFile(tooLong.substr(0, 255), "some other file");
    form->WM_DropFiles({QString::fromStdString(tooLong), Path("2.txt")});
    // The box names the path; nothing is read, the files after it neither.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("PELMO(Version1.0)|"));
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(tooLong)));
    EXPECT_TRUE(errors[0].contains("開けません"));
    EXPECT_EQ(Text(), "one");
    EXPECT_EQ(form->load1.FileName, Path("1.txt"));
}

TEST_F(Editor, TheCommandLineOpensAFileAsADrop)
{
    WriteFile(dir / "song.txt", "cde");
    form->OpenCommandLine({"pelmo_gui", Path("song.txt")});
    EXPECT_EQ(Text(), "cde");
    EXPECT_EQ(form->load1.FileName, Path("song.txt"));
    // It is the current file: Ctrl+S writes there without a dialog.
    SetText("cdefg");
    form->Save2Click();
    EXPECT_EQ(ReadFile(dir / "song.txt"), (Bytes{'c', 'd', 'e', 'f', 'g'}));
    EXPECT_TRUE(offered.empty());

    // No file: nothing happens.  A missing file: the error box, no name.
    auto fresh = std::make_unique<TForm1>();
    fresh->ShowError = form->ShowError;
    fresh->OpenCommandLine({"pelmo_gui"});
    EXPECT_TRUE(fresh->load1.FileName.isEmpty());
    fresh->OpenCommandLine({"pelmo_gui", Path("missing.txt")});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(Path("missing.txt")));
    EXPECT_TRUE(fresh->load1.FileName.isEmpty());
    EXPECT_TRUE(fresh->Memo1->toPlainText().isEmpty());
}

TEST_F(Editor, BadFilesNeitherCrashNorHang)
{
    // A binary file: every byte value, zero bytes included.
    Bytes binary;
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<std::uint8_t>(i * 37));
    WriteFile(dir / "binary.bin", binary);
    // A 10 MB text.
    std::string big;
    while (big.size() < 10 * 1024 * 1024) big += "cdefgab r t024 o4 cde\r\n";
    WriteFile(dir / "big.txt", big);
    answers = {QString::fromStdString(dir / "binary.bin"), QString::fromStdString(dir / "big.txt")};
    form->Open1Click();
    EXPECT_FALSE(Text().isEmpty());
    form->Open1Click();
    EXPECT_EQ(Text().size(), static_cast<qsizetype>(big.size() - big.size() / 23));  // CR LF became one break
    form->Save2Click();
    EXPECT_EQ(ReadFile(dir / "big.txt").size(), big.size());

    // A file that vanishes between the dialog and the read.
    WriteFile(dir / "gone.txt", "abc");
    form->load1.Answer = [&](const TOpenDialog&) -> std::optional<QString> {
        std::filesystem::remove(dir.path() / "gone.txt");
        return QString::fromStdString(dir / "gone.txt");
    };
    form->Open1Click();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(Text().size(), static_cast<qsizetype>(big.size() - big.size() / 23));
}

TEST_F(Editor, ShortcutsReachTheirHandlers)
{
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    SetText("cde");
    // F1 plays (it does not open the help).
    QTest::keyClick(form->Memo1, Qt::Key_F1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args.back(), "/p");
    // Ctrl+S with no file name asks for one.
    answers = {QString::fromStdString(dir / "keys.txt")};
    QTest::keyClick(form->Memo1, Qt::Key_S, Qt::ControlModifier);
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

TEST_F(Editor, FilesDroppedAnywhereOnTheWindowAreRead)
{
    form->show();
    struct Target {
        QWidget* widget;
        const char* name;
    } targets[] = {
        {form->Memo1->viewport(), "Memo1"},
        {form->Edit1, "Edit1"},
        {form->Edit2, "Edit2"},
        {form->ComboBox1->lineEdit(), "ComboBox1"},
        {form->ComboBox2->lineEdit(), "ComboBox2"},
        {form->ComboBox3->lineEdit(), "ComboBox3"},
        {form->Button1, "Button1"},
        {form.get(), "Form1"},
    };
    auto fieldTexts = [&] {
        return QStringList{form->Edit1->text(), form->Edit2->text(), form->ComboBox1->currentText(),
                           form->ComboBox2->currentText(), form->ComboBox3->currentText()};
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
        EXPECT_EQ(form->load1.FileName, Path(name)) << t.name;
        EXPECT_EQ(fieldTexts(), before) << t.name;
    }
    // Dropped text is still the field's own affair.
    QMimeData words;
    words.setText("My Song");
    form->Edit1->clear();
    EXPECT_TRUE(DragAndDrop(form->Edit1, words));
    EXPECT_EQ(form->Edit1->text(), "My Song");
    EXPECT_EQ(form->load1.FileName, Path("Form1.txt"));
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
    form->Edit1->setText("My Song");
    // Twice: the working text is written again, a second converter starts.
    form->MLD1Click();
    SetText("cde\nfga");
    form->MLD1Click();
    EXPECT_EQ(ReadFile(folder + "pelmo.txt"), (Bytes{'c', 'd', 'e', '\r', '\n', 'f', 'g', 'a'}));
    ASSERT_EQ(started.size(), 2u);
    for (const auto& s : started) {
        EXPECT_EQ(s.program, folder + "pelmo");
        EXPECT_EQ(s.args, (std::vector<std::string>{folder + "pelmo.txt", "My Song", "作者", "/p"}));
    }
    EXPECT_TRUE(form->load1.FileName.isEmpty());  // playing never sets the file name
    EXPECT_TRUE(offered.empty());
}

// A converter that cannot be started (none beside the editor) is named in
// the error box, by each door that starts it; the text stays.
TEST_F(Editor, AConverterThatCannotStartIsNamed)
{
    form->StartProgram = TForm1().StartProgram;  // the real start
    const QString expected = TForm1::kApplicationTitle + "|「" + Path("pelmo") + "」を起動できません。\n" +
                             QString::fromLocal8Bit(platform::EInOutError(ENOENT, "", "").Reason());
    SetText("o5");
    form->MLD1Click();
    form->SoundOn = true;
    form->Memo1->moveCursor(QTextCursor::End);
    form->Button5Click();
    answers = {Path("made.txt")};
    form->MLD2Click();
    EXPECT_EQ(errors, (std::vector<QString>{expected, expected, expected}));
    EXPECT_EQ(Text(), "o5G");
    EXPECT_EQ(ReadFile(dir / "made.txt"), (Bytes{'o', '5', 'G'}));
}

TEST_F(Editor, SaveAndMakeWritesTheChosenFileThenStartsTheConverter)
{
    SetText("cde");
    form->Edit1->setText("My Song");
    // Cancelled: nothing written, nothing started.
    form->MLD2Click();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});

    answers = {Path("song.txt")};
    form->MLD2Click();
    EXPECT_EQ(ReadFile(dir / "song.txt"), (Bytes{'c', 'd', 'e'}));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, form->ProgramFolder + "pelmo");
    EXPECT_EQ(started[0].args, (std::vector<std::string>{dir / "song.txt", "My Song", "作者"}));
    EXPECT_EQ(form->load1.FileName, Path("song.txt"));

    // A write that fails starts nothing.
    answers = {Path("no/such.txt")};
    form->MLD2Click();
    EXPECT_EQ(started.size(), 1u);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(Editor, SaveAndMakeRefusesANameTheConverterRefuses)
{
    SetText("cde");
    for (const char* name : {"keep.wav", "keep.WAV", "keep.dat", "keep.mld"}) {
        WriteFile(dir / name, "precious");
        answers = {Path(name)};
        form->MLD2Click();
        EXPECT_EQ(ReadFile(dir / name), (Bytes{'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'})) << name;
    }
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_TRUE(errors[0].contains(Path("keep.wav")));
    EXPECT_TRUE(errors[0].contains(".wav"));
    // The converter writes no MIDI file for the editor: ".mid" is a text's name.
    answers = {Path("song.mid")};
    form->MLD2Click();
    EXPECT_EQ(ReadFile(dir / "song.mid"), (Bytes{'c', 'd', 'e'}));
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Editor, HelpShowsTheReadme)
{
    // Missing: the error box names it, nothing is started.
    form->Help1->trigger();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains(QString::fromStdString(form->ProgramFolder + "readme.txt")));
    EXPECT_TRUE(viewed.empty());

    WriteFile(form->ProgramFolder + "readme.txt", "PELMO の説明\r\n二行目");
    form->Help1->trigger();
    EXPECT_EQ(viewed, std::vector<std::string>{form->ProgramFolder + "readme.txt"});
    EXPECT_EQ(form->findChild<QDialog*>("HelpWindow"), nullptr);
    EXPECT_TRUE(started.empty());

    // The desktop cannot show it: the editor's own window does, read-only.
    viewerShows = false;
    form->Help1->trigger();
    auto* window = form->findChild<QDialog*>("HelpWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* view = window->findChild<QPlainTextEdit*>("HelpText");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->toPlainText(), "PELMO の説明\n二行目");
    EXPECT_TRUE(view->isReadOnly());
    form->Help1->trigger();  // again: the same window
    EXPECT_EQ(form->findChildren<QDialog*>("HelpWindow").size(), 1);
    EXPECT_EQ(errors.size(), 1u);
}

// The desktop's own viewer, as the editor starts it: with no program to
// start it the help window shows instead.
TEST_F(Editor, HelpWithoutAnOpenerShowsItsOwnWindow)
{
    WriteFile(form->ProgramFolder + "readme.txt", "help");
    TForm1 real;
    real.ProgramFolder = form->ProgramFolder;
    real.ShowError = form->ShowError;
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    ::setenv("PATH", (dir / "empty").c_str(), 1);  // no xdg-open anywhere
    real.Help1Click();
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
    form->Open1Click();
    form->Open1Click();
    form->WM_DropFiles({Path("big.log"), Path("never.txt")});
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
        form->Open1Click();
        ::_exit(errors.size() == 1 && Text() == "unsaved" ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the editor ended";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Editor, ClosingRemovesTheWorkingFilesOnly)
{
    const std::string folder = form->ProgramFolder;
    for (const char* name : {"pelmo.txt", "pelmo.wav", "pelmo.mld", "readme.txt", "pelmo.TXT", "song.txt"})
        WriteFile(folder + name, "x");
    form->close();
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pelmo.TXT", "readme.txt", "song.txt"}));
    form->FormClose();  // nothing there: nothing happens
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pelmo.TXT", "readme.txt", "song.txt"}));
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

    TForm1 form;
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
    form.Memo1->setPlainText("m100 t024 cdefgab = t024 gab");
    form.MLD1->trigger();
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

        TForm1 form;
        form.ProgramFolder = folder;
        std::vector<int> statuses;
        form.StartProgram = [&](const std::string& program, const std::vector<std::string>& args) {
            statuses.push_back(RunConverter(program, args, dir / "played.raw"));
        };
        form.ShowError = [](const QString&, const QString& m) { ADD_FAILURE() << m.toStdString(); };
        form.Memo1->setPlainText("t024 cde");
        form.MLD1->trigger();
        form.load1.Answer = [&](const TOpenDialog&) -> std::optional<QString> {
            return QString::fromStdString(dir / c.saved);
        };
        form.MLD2->trigger();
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
