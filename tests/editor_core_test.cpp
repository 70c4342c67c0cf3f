// The editor's core with a window of the test's own: what the buttons, menu
// items and drops do, the same for the Qt and the Win32 window.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <map>
#include <set>

#include "editor/core/controls.h"
#include "editor/core/editor_core.h"
#include "editor/core/launch.h"
#include "editor/core/textbytes.h"
#include "tests/test_util.h"

namespace {

using editor::Answer;
using editor::Command;
using editor::Control;
using testutil::TempDir;

// A window without a toolkit: the text is bytes with a caret, the dialogs
// and questions answer from lists, and what would be shown is recorded.
class FakeWindow : public editor::EditorView {
public:
    std::string text;
    std::size_t caret = 0;
    bool changed = false;
    std::string file;
    std::deque<std::optional<std::string>> dialogAnswers;
    Answer saveAnswer = Answer::Cancel;
    bool replaceAnswer = false;

    std::vector<std::string> questions;
    std::vector<std::string> errors;
    std::string fileLine;
    std::vector<std::pair<std::string, std::vector<std::string>>> launched;
    std::vector<editor::ByteRange> lit;
    bool soundChecked = false;

    std::string TextBytes() const override { return text; }
    std::size_t CaretOffset() const override { return caret; }
    void InsertAtCaret(const std::string& inserted) override
    {
        text.insert(caret, inserted);
        caret += inserted.size();
        changed = true;
    }
    std::string ControlText(Control control) const override
    {
        const auto it = boxes.find(control);
        return it != boxes.end() ? it->second : editor::EntryOf(control).text;
    }
    bool Changed() const override { return changed; }
    void LoadFile(const std::string& path) override
    {
        text = editor::ReadEditableFile(path);
        caret = 0;
        changed = false;
    }
    void ShowNewText(const std::string& made, const std::string&) override
    {
        text = made;
        changed = true;
    }
    void SaveFile(const std::string& path) override
    {
        editor::ReplaceTextFile(path, text);
        changed = false;
    }
    void ShowEmptyText() override
    {
        text.clear();
        caret = 0;
        changed = false;
    }
    void MakeHalfWidth() override {}
    std::string CurrentFile() const override { return file; }
    void SetCurrentFile(const std::string& path) override { file = path; }
    std::optional<std::string> ChooseFile(editor::FileChoice choice) override
    {
        if (dialogAnswers.empty()) return std::nullopt;
        const auto answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        if (answer && choice == editor::FileChoice::Text) file = *answer;
        return answer;
    }
    Answer AskBeforeDiscard(const std::string& question) override
    {
        questions.push_back(question);
        return saveAnswer;
    }
    bool AskBeforeReplace(const std::string& question) override
    {
        questions.push_back(question);
        return replaceAnswer;
    }
    void ShowErrorBox(const std::string& message) override { errors.push_back(message); }
    void ShowFailure(const std::exception& failure) override { errors.push_back(failure.what()); }
    void ShowFileLine(const std::string& line) override { fileLine = line; }
    void ShowSoundChoice(bool on) override { soundChecked = on; }
    void Launch(const std::string& program, const std::vector<std::string>& words) override
    {
        launched.emplace_back(program, words);
    }
    void ShowHelp(const std::string&) override {}
    void PlaceCaret(std::size_t offset) override { caret = offset; }
    void LightText(const std::vector<editor::ByteRange>& parts) override { lit = parts; }

    std::map<Control, std::string> boxes;
};

class EditorCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        core.Setup(dir.path().string() + "/", "");
        core.FolderWritable = [](const std::string&) { return true; };
        core.SoundOn = false;
    }
    std::string Path(const std::string& name) const { return dir / name; }
    std::string Converter() const { return core.ProgramFolder + editor::kConverterFile; }

    TempDir dir;
    FakeWindow window;
    editor::EditorCore core{window};
};

TEST_F(EditorCore, EveryButtonInsertsItsTextAtTheCaret)
{
    const std::map<Control, std::string> inserts = {
        {Control::NoteC, "C"}, {Control::NoteD, "D"}, {Control::NoteE, "E"},        {Control::NoteF, "F"},
        {Control::NoteG, "G"}, {Control::NoteA, "A"}, {Control::NoteB, "B"},        {Control::Rest, "R"},
        {Control::TempoButton, "M050"}, {Control::LengthButton, "T050"}, {Control::OctaveButton, "O4"},
    };
    std::size_t buttons = 0;
    for (const editor::ControlEntry& entry : editor::kControls) {
        if (entry.kind != editor::ControlKind::Button) continue;
        ++buttons;
        const std::string name = editor::ControlName(entry.control);
        ASSERT_TRUE(inserts.count(entry.control)) << name << " has no case here";
        window.text = "xy";
        window.caret = 1;
        core.Press(entry.control);
        const std::string& expected = inserts.at(entry.control);
        EXPECT_EQ(window.text, "x" + expected + "y") << name;
        EXPECT_EQ(window.caret, 1 + expected.size()) << name;
    }
    EXPECT_EQ(buttons, inserts.size());
    // A command button takes its box's text as it stands, empty or not a number.
    window.text.clear();
    window.caret = 0;
    for (const auto& [box, value] : std::vector<std::pair<Control, std::string>>{
             {Control::TempoBox, "120"}, {Control::TempoBox, ""}, {Control::LengthBox, "ab 7"}}) {
        window.boxes[box] = value;
        core.Press(box == Control::TempoBox ? Control::TempoButton : Control::LengthButton);
    }
    EXPECT_EQ(window.text, "M120MTab 7");
    // What is no button inserts nothing.
    core.Press(Control::Title);
    EXPECT_EQ(window.text, "M120MTab 7");
}

TEST_F(EditorCore, ANoteButtonSoundsItsToneWhenTheSoundIsOn)
{
    window.text = "o5 v080 ";
    window.caret = window.text.size();
    core.Press(Control::NoteG);
    EXPECT_TRUE(window.launched.empty());  // off

    core.Run(Command::Sound);
    EXPECT_TRUE(core.SoundOn);
    EXPECT_TRUE(window.soundChecked);
    core.Press(Control::NoteG);
    core.Press(Control::Rest);
    ASSERT_EQ(window.launched.size(), 1u);  // a rest sounds nothing
    EXPECT_EQ(window.launched[0].first, Converter());
    ASSERT_EQ(window.launched[0].second.size(), 1u);
    EXPECT_EQ(window.launched[0].second[0].rfind("--tone=", 0), 0u);
    EXPECT_NE(window.launched[0].second[0].find("o5"), std::string::npos);
    EXPECT_EQ(std::tolower(window.launched[0].second[0].back()), 'g');
}

TEST_F(EditorCore, ChangedTextIsThrownAwayOnlyAsTheAnswerSays)
{
    testutil::WriteFile(Path("other.txt"), "other");
    struct Case {
        Answer answer;
        bool saved;  // a name is given when the text is saved first
        bool goesOn;
        const char* what;
    } cases[] = {
        {Answer::Cancel, false, false, "cancel keeps the text"},
        {Answer::DontSave, false, true, "don't save throws it away"},
        {Answer::Save, false, false, "a save given up keeps the text"},
        {Answer::Save, true, true, "a save that went through"},
    };
    // Opening, a drop and closing ask alike.
    const std::function<bool(editor::EditorCore&)> actions[] = {
        [&](editor::EditorCore& c) {
            window.dialogAnswers.push_front(Path("other.txt"));  // the file is chosen before the question
            c.Run(Command::Open);
            return window.text == "other";
        },
        [&](editor::EditorCore& c) {
            c.OpenFiles({Path("other.txt")});
            return window.text == "other";
        },
        [&](editor::EditorCore& c) { return c.MayClose(); },
    };
    for (const auto& c : cases) {
        for (std::size_t a = 0; a < std::size(actions); ++a) {
            window = FakeWindow{};
            window.text = "mine";
            window.changed = true;
            window.saveAnswer = c.answer;
            const std::string saveName = Path("saved" + std::to_string(a) + ".txt");
            if (c.answer == Answer::Save) window.dialogAnswers.push_back(c.saved ? std::optional(saveName) : std::nullopt);
            EXPECT_EQ(actions[a](core), c.goesOn) << c.what << ", action " << a;
            EXPECT_EQ(window.questions.size(), 1u) << c.what << ", action " << a;
            if (c.saved) {
                EXPECT_EQ(testutil::ReadFile(saveName), testutil::Bytes({'m', 'i', 'n', 'e'}));
            }
        }
    }
    // Unchanged text goes without a question.
    window = FakeWindow{};
    window.text = "mine";
    EXPECT_TRUE(core.MayClose());
    EXPECT_TRUE(window.questions.empty());
}

TEST_F(EditorCore, SavingWritesToTheCurrentFileOrAsksForOne)
{
    window.text = "cde";
    window.changed = true;
    // Save with no file asks, as Save As does.
    window.dialogAnswers = {Path("a.txt")};
    core.Run(Command::Save);
    EXPECT_EQ(testutil::ReadFile(Path("a.txt")), testutil::Bytes({'c', 'd', 'e'}));
    EXPECT_FALSE(window.changed);
    EXPECT_EQ(window.fileLine, "a.txt");
    // Then straight to it.
    window.text = "c";
    core.Run(Command::Save);
    EXPECT_EQ(testutil::ReadFile(Path("a.txt")), testutil::Bytes({'c'}));
    // An existing other file is replaced only when the user says so.
    testutil::WriteFile(Path("b.txt"), "keep");
    window.dialogAnswers = {Path("b.txt")};
    core.Run(Command::SaveAs);
    EXPECT_EQ(testutil::ReadFile(Path("b.txt")), testutil::Bytes({'k', 'e', 'e', 'p'}));
    EXPECT_EQ(window.file, Path("a.txt"));
    ASSERT_EQ(window.questions.size(), 1u);
    window.replaceAnswer = true;
    window.dialogAnswers = {Path("b.txt")};
    core.Run(Command::SaveAs);
    EXPECT_EQ(testutil::ReadFile(Path("b.txt")), testutil::Bytes({'c'}));
    EXPECT_EQ(window.file, Path("b.txt"));
    // A file that cannot be written is named in the error box, the text kept.
    window.changed = true;
    window.dialogAnswers = {Path("missing/c.txt")};
    core.Run(Command::SaveAs);
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_NE(window.errors[0].find("missing/c.txt"), std::string::npos);
    EXPECT_TRUE(window.changed);
    // ...and the name it could not be written under is not the one Ctrl+S
    // writes next.
    EXPECT_EQ(window.file, Path("b.txt"));
    core.Run(Command::Save);
    EXPECT_EQ(window.errors.size(), 1u);
    EXPECT_FALSE(window.changed);
}

// A file that will be refused is refused before the question about the
// unsaved text: nothing asked, nothing saved, the text and its file kept.
TEST_F(EditorCore, AFileThatWillBeRefusedIsRefusedBeforeAnyQuestion)
{
    testutil::WriteFile(Path("mine.txt"), "mine");
    testutil::WriteFile(Path("tune.wav"), std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
    testutil::WriteFile(Path("cut.mid"), std::string("MThd\0\0\0\x06", 8));
    std::string tooLong = dir / "";
    tooLong.resize(editor::EditorCore::kLongestDroppedPath + 1, 'x');
    const struct {
        const char* what;
        std::function<void()> open;
    } ways[] = {
        {"a WAV dropped", [&] { core.OpenFiles({Path("tune.wav"), Path("mine.txt")}); }},
        {"a WAV opened", [&] { window.dialogAnswers = {Path("tune.wav")}; core.Run(Command::Open); }},
        {"a missing file dropped", [&] { core.OpenFiles({Path("gone.txt")}); }},
        {"a path too long dropped", [&] { core.OpenFiles({tooLong}); }},
        {"a broken MIDI file dropped", [&] { core.OpenFiles({Path("cut.mid")}); }},
        {"a broken MIDI file imported", [&] { window.dialogAnswers = {Path("cut.mid")}; core.Run(Command::ReadMidi); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        window = FakeWindow{};
        window.text = "mine, changed";
        window.changed = true;
        window.file = Path("mine.txt");
        window.saveAnswer = Answer::Save;
        way.open();
        EXPECT_TRUE(window.questions.empty());
        EXPECT_EQ(window.errors.size(), 1u);
        EXPECT_EQ(window.text, "mine, changed");
        EXPECT_EQ(window.file, Path("mine.txt"));
        EXPECT_EQ(testutil::ReadFile(Path("mine.txt")), testutil::Bytes({'m', 'i', 'n', 'e'}));
    }
}

// ファイル → 新規: an empty text of no file, unchanged; unsaved text is asked
// about first, and Ctrl+S then asks for a name rather than writing over the
// old file.
TEST_F(EditorCore, NewGivesAnEmptyTextOfNoFile)
{
    testutil::WriteFile(Path("mine.txt"), "mine");
    const struct {
        bool changed;
        Answer answer;
        bool goesOn;
    } cases[] = {{false, Answer::Cancel, true}, {true, Answer::Cancel, false}, {true, Answer::DontSave, true}, {true, Answer::Save, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changed << " " << static_cast<int>(c.answer));
        window = FakeWindow{};
        window.text = c.changed ? "mine, changed" : "mine";
        window.changed = c.changed;
        window.file = Path("mine.txt");
        window.saveAnswer = c.answer;
        core.Run(Command::New);
        EXPECT_EQ(window.questions.size(), c.changed ? 1u : 0u);
        EXPECT_EQ(window.text, c.goesOn ? "" : "mine, changed");
        EXPECT_EQ(window.file, c.goesOn ? "" : Path("mine.txt"));
        EXPECT_EQ(window.changed, !c.goesOn);
        const std::string kept = c.answer == Answer::Save ? "mine, changed" : "mine";
        EXPECT_EQ(testutil::ReadFile(Path("mine.txt")), testutil::Bytes(kept.begin(), kept.end()));
    }
    // Typed into and saved, the new text asks for its name.
    window.text = "cde";
    window.changed = true;
    window.dialogAnswers = {Path("new.txt")};
    core.Run(Command::Save);
    EXPECT_EQ(testutil::ReadFile(Path("new.txt")), testutil::Bytes({'c', 'd', 'e'}));
}

TEST_F(EditorCore, OpeningAndDroppingKeepTheFileNameOfWhatWasRead)
{
    testutil::WriteFile(Path("a.txt"), "aaa");
    testutil::WriteFile(Path("b.txt"), "bbb");
    window.file = Path("a.txt");
    // A file that cannot be read leaves the current one.
    window.dialogAnswers = {Path("gone.txt")};
    core.Run(Command::Open);
    EXPECT_EQ(window.file, Path("a.txt"));
    EXPECT_EQ(window.errors.size(), 1u);

    // A drop reads its files in turn; a missing one ends it.
    core.OpenFiles({Path("b.txt"), Path("gone.txt"), Path("a.txt")});
    EXPECT_EQ(window.text, "bbb");
    EXPECT_EQ(window.file, Path("b.txt"));
    EXPECT_EQ(window.errors.size(), 2u);

    // A path too long is refused before it is read, by its whole name.
    std::string tooLong = dir / "";
    tooLong.resize(editor::EditorCore::kLongestDroppedPath + 1, 'x');
    core.OpenFiles({tooLong, Path("a.txt")});
    ASSERT_EQ(window.errors.size(), 3u);
    EXPECT_NE(window.errors.back().find(tooLong), std::string::npos);
    EXPECT_EQ(window.file, Path("b.txt"));

    // A MIDI file becomes a new text that belongs to no file.
    const std::string midi = Path("song.mid");
    // One track: C of the middle octave, a quarter long.
    testutil::WriteFile(midi, std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xE0"
                                          "MTrk\0\0\0\x0D\0\x90\x3C\x64\x83\x60\x80\x3C\x40\0\xFF\x2F\0",
                                          35));
    core.OpenFiles({midi});
    EXPECT_EQ(window.errors.size(), 3u) << window.errors.back();
    EXPECT_NE(window.text.find('c'), std::string::npos);
    EXPECT_TRUE(window.file.empty());
    EXPECT_TRUE(window.changed);
}

TEST_F(EditorCore, PlayingWritesTheWorkingTextAndStartsTheConverter)
{
    // Nothing to play: the status line says so, nothing starts.
    window.text = "r r";
    core.Run(Command::Play);
    EXPECT_TRUE(window.launched.empty());
    EXPECT_FALSE(window.fileLine.empty());

    window.text = "cde fga";
    window.boxes[Control::Title] = "My Song";
    window.boxes[Control::Author] = "";
    window.caret = 4;
    core.Run(Command::Play);
    core.Run(Command::PlayFromCaret);
    core.PlayFrom(2);
    const std::string work = core.ProgramFolder + "pelmo.txt";
    EXPECT_EQ(testutil::ReadFile(work), testutil::Bytes({'c', 'd', 'e', ' ', 'f', 'g', 'a'}));
    using Words = std::vector<std::string>;
    ASSERT_EQ(window.launched.size(), 3u);
    EXPECT_EQ(window.launched[0], std::make_pair(Converter(), Words{work, "My Song", "", "/p"}));
    EXPECT_EQ(window.launched[1].second.back(), "/p:4");
    EXPECT_EQ(window.launched[2].second.back(), "/p:2");
    // From behind the last note there is nothing to play.
    core.PlayFrom(window.text.size());
    EXPECT_EQ(window.launched.size(), 3u);
    core.Closing();
    EXPECT_FALSE(testutil::Exists(work));
}

TEST_F(EditorCore, SaveAndMakeRefusesANameAnOutputWouldTake)
{
    window.text = "cde";
    window.changed = true;
    window.dialogAnswers = {Path("song.wav")};
    core.Run(Command::SaveAndMake);
    EXPECT_FALSE(testutil::Exists(Path("song.wav")));
    ASSERT_EQ(window.errors.size(), 1u);
    EXPECT_TRUE(window.launched.empty());
    EXPECT_EQ(window.file, "");

    // A user's existing WAV file chosen with a current file: refused before
    // the question, and never the file Ctrl+S writes.
    window.file = Path("mine.txt");
    testutil::WriteFile(Path("three.wav"), "RIFF");
    window.replaceAnswer = true;
    window.dialogAnswers = {Path("three.wav")};
    core.Run(Command::SaveAndMake);
    EXPECT_EQ(window.errors.size(), 2u);
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(window.file, Path("mine.txt"));
    core.Run(Command::Save);
    EXPECT_EQ(testutil::ReadFile(Path("three.wav")), testutil::Bytes({'R', 'I', 'F', 'F'}));
    EXPECT_EQ(testutil::ReadFile(Path("mine.txt")), testutil::Bytes({'c', 'd', 'e'}));
    window.changed = true;

    window.dialogAnswers = {Path("song.txt")};
    core.Run(Command::SaveAndMake);
    EXPECT_EQ(testutil::ReadFile(Path("song.txt")), testutil::Bytes({'c', 'd', 'e'}));
    ASSERT_EQ(window.launched.size(), 1u);
    EXPECT_EQ(window.launched[0].second, (std::vector<std::string>{Path("song.txt"), "タイトル", "作者"}));
}

TEST_F(EditorCore, ThePlayerPutsTheCaretAndTheLights)
{
    window.text = "cde";
    core.GoTo(2);
    EXPECT_EQ(window.caret, 2u);
    core.GoTo(99);  // past the end: at the end
    EXPECT_EQ(window.caret, 3u);
    core.Light({{1, 2}});
    ASSERT_EQ(window.lit.size(), 1u);
    EXPECT_EQ(window.lit[0].begin, 1u);
    core.Light({});
    EXPECT_TRUE(window.lit.empty());
}

TEST(EditorControls, TheTablesNameEachControlAndCommandOnce)
{
    std::set<std::string> names;
    for (const auto& entry : editor::kControls) EXPECT_TRUE(names.insert(editor::ControlName(entry.control)).second);
    std::set<Command> commands;
    for (const auto& entry : editor::kCommands) EXPECT_TRUE(commands.insert(entry.command).second);
    // A button that takes a box's value names a box.
    for (const auto& entry : editor::kControls) {
        if (entry.valueFrom) {
            EXPECT_EQ(editor::EntryOf(*entry.valueFrom).kind, editor::ControlKind::NumberBox);
        }
    }
}

}  // namespace
