// Hearing while writing, in the editor: the tone a note button asks for,
// playing from the caret, and the remembered choice of sound.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>

#include "editor/core/sounding.h"
#include "editor/core/launch.h"
#include "editor/qt/editor_window.h"
#include "platform/io.h"
#include "tests/test_util.h"

namespace {

using namespace testutil;

TEST(EditorHearing, ToneOfTheLetterWhereItStands)
{
    struct Case {
        std::string text;
        std::size_t offset;
        std::optional<std::string> tone;
    } cases[] = {
        {"G", 0, "v100o3G"},
        {"o5G", 2, "v100o5G"},
        {"o5v040 c+E", 9, "v040o5+E"},
        {"O4 -b", 4, "v100o4-b"},
        {"v020=o4 C", 8, "v100o4C"},        // the second voice starts afresh
        {"o5c=o4d=o3e", 10, std::nullopt},  // behind a second "=" nothing plays
        {"t0G5", 2, std::nullopt},           // an argument byte, no note
        {"o5R", 2, std::nullopt},            // a rest is silent
        {"c", 1, std::nullopt},              // past the end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(editor::ToneAt(c.text, c.offset), c.tone);
    }
}

TEST(EditorHearing, SoundSettingIsRemembered)
{
    TempDir dir;
    const std::string folder = dir.path().string() + "/";
    EXPECT_TRUE(editor::ReadSoundSetting(folder));  // nothing remembered: on
    EXPECT_TRUE(editor::ReadSoundSetting(""));
    editor::WriteSoundSetting(folder, false);
    EXPECT_FALSE(editor::ReadSoundSetting(folder));
    EXPECT_EQ(ReadFile(dir / "editor.conf"), (Bytes{'s', 'o', 'u', 'n', 'd', '=', 'o', 'f', 'f', '\n'}));
    editor::WriteSoundSetting(folder, true);
    EXPECT_TRUE(editor::ReadSoundSetting(folder));
    // Nowhere to write: the failure is raised, nothing is half written.
    EXPECT_THROW(editor::WriteSoundSetting(folder + "missing/", false), platform::EInOutError);
}

TEST(EditorHearing, CommandLines)
{
    EXPECT_EQ(editor::ToneCommandLine("/opt/t/", "v100o5G"), "/opt/t/pelmo --tone=v100o5G");
    EXPECT_EQ(editor::PlayFromCommandLine("/opt/t/", "/run/p/", "T", "A", 42), "/opt/t/pelmo /run/p/pelmo.txt T A /p:42");
}

struct Started {
    std::string program;
    std::vector<std::string> args;
};

class EditorSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<EditorWindow>();
        form->ProgramFolder = dir.path().string() + "/";
        form->SettingsFolder = dir / "settings/";
        form->SoundOn = true;
        form->Action(editor::Command::Sound)->setChecked(true);
        form->FolderWritable = [](const std::string&) { return true; };
        form->ShowError = [this](const QString&, const QString& message) { errors.push_back(message); };
        form->StartProgram = [this](const std::string& p, const std::vector<std::string>& a) { started.push_back({p, a}); };
    }
    void SetText(const QString& t, int caret)
    {
        form->TextBox->setPlainText(t);
        QTextCursor cur = form->TextBox->textCursor();
        cur.setPosition(caret);
        form->TextBox->setTextCursor(cur);
    }

    TempDir dir;
    std::unique_ptr<EditorWindow> form;
    std::vector<Started> started;
    std::vector<QString> errors;
};

TEST_F(EditorSound, NoteButtonsSoundTheirNoteAfterInsertingIt)
{
    SetText("o5 v080", 2);
    form->Button(editor::Control::NoteG)->click();
    EXPECT_EQ(form->TextBox->toPlainText(), "o5G v080");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, form->ProgramFolder + "pelmo");
    EXPECT_EQ(started[0].args, (std::vector<std::string>{"--tone=v100o5G"}));
    // Behind the volume, and after a line of Japanese text: the byte offset counts.
    SetText("ソ\no4 v080+", 10);
    form->Button(editor::Control::NoteC)->click();
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].args, (std::vector<std::string>{"--tone=v080o4+C"}));
    // The rest button stays silent.
    form->Button(editor::Control::Rest)->click();
    EXPECT_EQ(started.size(), 2u);
}

TEST_F(EditorSound, TheChoiceSilencesTheButtonsAndIsRemembered)
{
    form->Action(editor::Command::Sound)->trigger();  // off
    EXPECT_FALSE(form->SoundOn);
    SetText("", 0);
    form->Button(editor::Control::NoteC)->click();
    EXPECT_EQ(form->TextBox->toPlainText(), "C");
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(ReadFile(dir / "settings/editor.conf"), (Bytes{'s', 'o', 'u', 'n', 'd', '=', 'o', 'f', 'f', '\n'}));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(editor::ReadSoundSetting(form->SettingsFolder));
}

TEST_F(EditorSound, PlayFromTheCaretPassesItsByteOffset)
{
    // "ド" is three bytes of UTF-8 and the line break two (CR LF) in the file.
    SetText("ド\ncdefgab", 8);
    form->Run(editor::Command::PlayFromCaret);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].args.back(), "/p:11");
    EXPECT_EQ(ReadFile(dir / "pelmo.txt").size(), 3u + 2u + 7u);
    // Shift+F1 reaches it.
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form->TextBox, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].args.back(), "/p:11");
}

}  // namespace
