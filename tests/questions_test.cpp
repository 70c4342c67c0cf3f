// The questions before something of the user's is lost, and the working
// files told apart from the user's, as both editor windows share them.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/core/questions.h"
#include "tests/test_util.h"
#include "editor/core/workfiles.h"

namespace {

using namespace testutil;
using editor::Answer;

TEST(Questions, BeforeUnsavedTextIsThrownAway)
{
    struct Case {
        bool changed;
        Answer answer;
        bool saves;  // whether saving succeeds (the dialog given up, a failed write)
        bool asked, saved, goes;
    } cases[] = {
        {false, Answer::Cancel, true, false, false, true},
        {true, Answer::Save, true, true, true, true},
        {true, Answer::Save, false, true, true, false},
        {true, Answer::DontSave, true, true, false, true},
        {true, Answer::Cancel, true, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changed << static_cast<int>(c.answer) << c.saves);
        bool asked = false, saved = false;
        const editor::Document document{"/home/u/song.txt", c.changed};
        const bool goes = document.MayDiscard(
            [&] {
                asked = true;
                return c.answer;
            },
            [&] {
                saved = true;
                return c.saves;
            });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(goes, c.goes);
    }
    EXPECT_EQ(editor::DiscardQuestion("/home/u/song.txt"), "「song.txt」への変更を保存しますか?");
    EXPECT_EQ(editor::FileLabel("/home/u/song.txt", true), "● song.txt");
    EXPECT_EQ(editor::FileLabel("/home/u/song.txt", false), "song.txt");
    EXPECT_EQ(editor::FileLabel("", false), "無題");
}

TEST(Questions, BeforeADialogsNameReplacesAnotherFile)
{
    TempDir dir;
    WriteFile(dir / "current.txt", "mine");
    WriteFile(dir / "other.txt", "other");
    std::filesystem::create_symlink(dir / "current.txt", dir / "link.txt");
    struct Case {
        const char* chosen;
        bool yes;
        bool asked, replaces;
    } cases[] = {
        {"free.txt", false, false, true},       // nothing to lose
        {"current.txt", false, false, true},    // Ctrl+S's own file
        {"link.txt", false, false, true},       // the current file by another name
        {"other.txt", true, true, true},
        {"other.txt", false, true, false},
        {"folder/free.txt", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        bool asked = false;
        const editor::Document document{dir / "current.txt", false};
        EXPECT_EQ(document.MayReplace(dir / c.chosen,
                                      [&] {
                                          asked = true;
                                          return c.yes;
                                      }),
                  c.replaces);
        EXPECT_EQ(asked, c.asked);
    }
    // With no current file every existing file is another's.
    bool asked = false;
    EXPECT_FALSE(editor::Document{}.MayReplace(dir / "current.txt", [&] { return asked = true, false; }));
    EXPECT_TRUE(asked);
    EXPECT_EQ(editor::ReplaceQuestion(dir / "other.txt"), "「other.txt」は既にあります。置き換えますか?");
}

// The program folder takes the working files only while their names are
// free there or hold this run's own working files as they were made.
TEST(WorkingFiles, OnlyThisRunsOwnFilesAreTouched)
{
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    auto elsewhere = [] { return std::string("/private/"); };
    auto fit = [](const std::string&) { return true; };
    editor::WrittenText written;
    EXPECT_EQ(editor::ChooseWorkingFolder(folder, written, fit, elsewhere), folder);
    EXPECT_EQ(editor::ChooseWorkingFolder(folder, written, [](const std::string&) { return false; }, elsewhere),
              "/private/");
    editor::WriteWorkingText(folder, "cde", written);
    // A WAV file that appears is nobody's known: not this run's until its
    // converter has ended with it there.
    WriteFile(folder + "pelmo.wav", "made from it");
    EXPECT_EQ(editor::ChooseWorkingFolder(folder, written, fit, elsewhere), "/private/");
    editor::RecordConverterFiles(written);
    EXPECT_EQ(editor::ChooseWorkingFolder(folder, written, fit, elsewhere), folder);
    EXPECT_FALSE(editor::WorkingNamesOurs(folder, {}));  // another run's view: taken
    // Changed in place, the WAV file is no longer this run's.
    WriteFile(folder + "pelmo.wav", "the user's");
    EXPECT_EQ(editor::ChooseWorkingFolder(folder, written, fit, elsewhere), "/private/");
    editor::RemoveOwnWorkingFiles(folder, folder, written);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pelmo.wav"}));
    editor::WriteWorkingText(folder, "cde", written);

    // The user replaces the text: from then on nothing there is ours.
    std::filesystem::remove(folder + "pelmo.txt");
    WriteFile(folder + "pelmo.txt", "the user's");
    EXPECT_EQ(editor::ChooseWorkingFolder(folder, written, fit, elsewhere), "/private/");
    editor::RemoveOwnWorkingFiles(folder, folder, written);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pelmo.txt", "pelmo.wav"}));

    // This run's own go at closing; a file of the user's beside them stays.
    std::filesystem::remove(folder + "pelmo.txt");
    std::filesystem::remove(folder + "pelmo.wav");
    editor::WriteWorkingText(folder, "cde", written);
    WriteFile(folder + "pelmo.mld", "made from it");
    editor::RecordConverterFiles(written);
    WriteFile(folder + "song.txt", "keep");
    editor::RemoveOwnWorkingFiles(folder, folder, written);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"song.txt"}));
    // Nothing written: nothing removed.
    WriteFile(folder + "pelmo.txt", "the user's");
    editor::RemoveOwnWorkingFiles(folder, folder, {});
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"pelmo.txt", "song.txt"}));
}

}  // namespace
