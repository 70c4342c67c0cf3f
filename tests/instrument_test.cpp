// The editor and its player as one instrument, on Qt's offscreen platform:
// a click on a note of the roll names its letter, the editor lights what a
// player tells it sounds and takes a chosen note to the caret, and F1 with
// the real converter lights the notes as they are heard.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>
#include <unistd.h>

#include "editor/qt/mmlfile.h"
#include "editor/qt/editor_window.h"
#include "platform/channel.h"
#include "converter/qt/player_window.h"
#include "editor/qt/playerlinks.h"
#include "converter/core/roll.h"
#include "converter/qt/roll_view_qt.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::shared_ptr<const converter::roll::Score> ScoreOf(const std::string& text)
{
    pelmo::MemorySource source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return std::make_shared<const converter::roll::Score>(converter::roll::ReadScore(source));
}

TEST(RollClick, AClickNamesTheNotesLetterAndADoubleClickPlaysFromIt)
{
    converter::Status status(true);
    std::atomic<bool> stop{false};
    status.Update([](converter::Snapshot& s) {
        s.phase = converter::Phase::Made;
        s.score = ScoreOf("t048c+de=t048g");
    });
    converter::PlayerWindow window(status, stop);
    window.show();
    window.Refresh();
    QApplication::processEvents();
    const converter::roll::Frame f = window.Roll->CurrentFrame();
    ASSERT_EQ(f.bars.size(), 4u);
    auto middle = [&](int bar) {
        const converter::roll::Rect& r = f.bars[static_cast<std::size_t>(bar)].rect;
        return QPoint(r.x + r.width / 2, r.y + r.height / 2);
    };
    // Without an editor a click does nothing.
    QTest::mouseClick(window.Roll, Qt::LeftButton, {}, middle(0));

    std::vector<std::pair<std::size_t, bool>> chosen;
    status.OnNoteChosen([&](std::size_t letter, bool play) { chosen.emplace_back(letter, play); });
    QTest::mouseClick(window.Roll, Qt::LeftButton, {}, middle(1));
    QTest::mouseClick(window.Roll, Qt::RightButton, {}, middle(2));
    QTest::mouseDClick(window.Roll, Qt::LeftButton, {}, middle(3));
    // The sharp d's letter.
    const std::vector<std::pair<std::size_t, bool>> expected = {{6, false}, {13, true}};
    EXPECT_EQ(chosen, expected);
}

// The ranges the edit box shows lit.
std::vector<std::pair<int, int>> Lit(QPlainTextEdit* box)
{
    std::vector<std::pair<int, int>> lit;
    for (const QTextEdit::ExtraSelection& s : box->extraSelections())
        if (s.format.background().color() == QColor(0xFF, 0xD2, 0x1E))
            lit.emplace_back(s.cursor.selectionStart(), s.cursor.selectionEnd());
    return lit;
}

// An editor window with a player of its own making: the test writes what
// the player would send.
class EditorWithPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.StartProgram = [this](const std::string&, const std::vector<std::string>& args) { started.push_back(args); };
        form.ProgramFolder = dir.path().string() + "/";
        form.FolderWritable = [](const std::string&) { return true; };
        // "é" is two bytes: the bytes count one more than the characters behind it.
        form.TextBox->setPlainText(QStringLiteral("é t048c+de"));
        form.show();
        std::vector<std::uint32_t> starts;
        editor::EncodeMmlText(form.TextBox->document()->toRawText(), {}, starts);
        platform::TestPipe pipe = platform::MakeTestPipe();
        writer = platform::ChannelWriter::Adopt(pipe.writeEnd);
        form.Players->Follow(std::move(pipe.reader), std::move(starts));
    }
    // Sends a line as the player would, and waits (bounded) until the
    // window shows what it brings about.
    void Send(const std::string& line, const std::function<bool()>& shown)
    {
        ASSERT_TRUE(writer->Send(line));
        ASSERT_TRUE(WaitFor(shown)) << line;
    }
    std::function<bool()> LitBecomes(std::vector<std::pair<int, int>> lit)
    {
        return [this, lit] { return Lit(form.TextBox) == lit; };
    }

    TempDir dir;
    EditorWindow form;
    std::vector<std::vector<std::string>> started;
    std::unique_ptr<platform::ChannelWriter> writer;
};

TEST_F(EditorWithPlayer, SoundingNotesAreLitAndFollowTheText)
{
    form.TextBox->setTextCursor(QTextCursor(form.TextBox->document()));
    Send("notes 7-8\n", LitBecomes({{6, 7}}));
    Send("notes 8-10\n", LitBecomes({{7, 9}}));
    // The caret stays where it was.
    EXPECT_EQ(form.TextBox->textCursor().position(), 0);
    // Typing in front moves the light along; typing into the note puts it out.
    QTest::keyClicks(form.TextBox, "X");
    EXPECT_EQ(Lit(form.TextBox), (std::vector<std::pair<int, int>>{{8, 10}}));
    QTextCursor into(form.TextBox->document());
    into.setPosition(9);
    into.insertText(QStringLiteral("Y"));
    EXPECT_TRUE(Lit(form.TextBox).empty());
    Send("notes 10-11\n", LitBecomes({{11, 12}}));
    Send("ended\n", LitBecomes({}));
}

TEST_F(EditorWithPlayer, AChosenNoteTakesTheCaretOrPlaysFromIt)
{
    Send("caret 9\n", [this] { return form.TextBox->textCursor().position() == 8; });
    EXPECT_TRUE(started.empty());
    form.TextBox->setTextCursor(QTextCursor(form.TextBox->document()));
    QTest::keyClicks(form.TextBox, "X");
    // As Shift+F1 with the caret on that note: its offset in the text now.
    Send("play from 10\n", [this] { return !started.empty(); });
    EXPECT_EQ(form.TextBox->textCursor().position(), 10);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].back(), "/p:11");
}

TEST_F(EditorWithPlayer, ThePlayersEndPutsTheLightOut)
{
    Send("notes 8-9\n", [this] { return !Lit(form.TextBox).empty(); });
    writer.reset();
    EXPECT_TRUE(WaitFor([&] { return Lit(form.TextBox).empty(); }));
}

// F1 with the real converter, playing into SDL's disk driver in real time.
TEST(EditorF1, TheSoundingNotesAreLitAsTheyAreHeard)
{
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    CopyConverter(PELMO_CONVERTER_FILE, PELMO_LIBRARY_FILE, folder);
    std::filesystem::create_directory(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "played.raw").c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);

    EditorWindow form;
    form.ProgramFolder = folder;
    form.FolderWritable = [](const std::string&) { return true; };
    const QString text = QStringLiteral("m050t024cdefgab\n=t024gabcdef");
    form.TextBox->setPlainText(text);
    form.show();
    form.Action(editor::Command::Play)->trigger();
    std::set<std::vector<std::pair<int, int>>> seen;
    ASSERT_TRUE(WaitFor([&] {
        const auto lit = Lit(form.TextBox);
        if (!lit.empty()) seen.insert(lit);
        return seen.size() >= 3;
    }));
    for (const auto& lit : seen)
        for (const auto& [from, to] : lit) {
            const QString note = text.mid(from, to - from);
            EXPECT_TRUE(note.size() == 1 && QStringLiteral("cdefgab").contains(note)) << note.toStdString();
        }
    // Lit in each voice at once.
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& lit) { return lit.size() == 2; }));
    EXPECT_TRUE(WaitFor([&] { return Lit(form.TextBox).empty(); }));
    if (runtime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
