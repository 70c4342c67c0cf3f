// The converter's messages in the user's language: English as written, or
// Japanese from the catalogue, chosen as gettext chooses; the texts filled
// in as a translation orders them.
#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>

#include "converter/core/messages.h"
#include "tests/program_run.h"
#include "tests/test_util.h"

namespace {

using testutil::Ran;
using testutil::RunProgram;
using testutil::TempDir;
using testutil::WriteFile;

TEST(Messages, FillInTakesTheArgumentsInTheTranslationsOrder)
{
    using converter::FillIn;
    const std::vector<std::string> ab = {"A", "B"};
    EXPECT_EQ(FillIn("%s then %s", ab), "A then B");
    EXPECT_EQ(FillIn("%2$s then %1$s", ab), "B then A");
    EXPECT_EQ(FillIn("%1$s and %1$s", ab), "A and A");
    EXPECT_EQ(FillIn("100%% of %s", ab), "100% of A");
    // A directive without an argument, or of another kind, stays.
    EXPECT_EQ(FillIn("%s %s %s", ab), "A B %s");
    EXPECT_EQ(FillIn("%d%3$s%", ab), "%d%3$s%");
}

TEST(Messages, MessagesInsideMessagesEachInTheirLanguage)
{
    using converter::Tr;
    const converter::Message m = Tr(N_("%s: %s"), {"a.wav", Tr(N_("too large to hold in memory"))});
    EXPECT_EQ(m.Japanese(), "a.wav: 大きすぎてメモリーに入りません");
    // The tests' own locale is C: the user's language is English.
    EXPECT_EQ(m.Said(), "a.wav: too large to hold in memory");
    EXPECT_EQ(converter::TrN("%s voice", "%s voices", 2, {"2"}).Japanese(), "2声");
    EXPECT_EQ(converter::TrN("%s voice", "%s voices", 1, {"1"}).Said(), "1 voice");
}

bool LocaleInstalled(const char* name)
{
    locale_t l = newlocale(LC_ALL_MASK, name, nullptr);
    if (l) freelocale(l);
    return l != nullptr;
}

// A message of each kind from the program, in English under the C locale and
// in Japanese when the user asks for it.
TEST(Messages, TheProgramSpeaksTheUsersLanguage)
{
    TempDir dir;
    WriteFile(dir / "s.txt", "cde=gab");
    // 3220 notes of 62.5 s: longer than a WAV file can hold.
    WriteFile(dir / "long.txt", "m001t100" + std::string(3220, 'c'));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        bool onStandardError;
        std::string english, japanese;
    } cases[] = {
        {"usage error", {"--bogus"}, 2, true, "pelmo: unknown option \"--bogus\"\npelmo: Try \"pelmo --help\"",
         "pelmo: \"--bogus\" というオプションはありません\npelmo: 詳しくは \"pelmo --help\" を実行してください。"},
        {"file error", {"none.txt"}, 1, true, "pelmo: cannot open \"" + dir / "none.txt" + "\": ",
         "pelmo: \"" + dir / "none.txt" + "\" を開けません: "},
        {"too long", {"long.txt"}, 1, true,
         "the text is 201 250 s long, longer than a WAV file can hold (194 783 s); nothing was made of",
         "テキストの長さは201 250秒あり、WAVファイルに入る長さ（194 783秒）を超えています。"},
        {"summary", {"s.txt"}, 0, false, dir / "s.wav" + ": stereo, 8-bit, 11025 Hz, 1.88 s\n" + dir / "s.mld" +
         ": 2 voices, 6 notes\n", dir / "s.wav" + ": ステレオ、8ビット、11025 Hz、1.88秒\n" + dir / "s.mld" + ": 2声、6音\n"},
        {"help", {"--help"}, 0, false, "Usage: pelmo [OPTION]... FILE...", "使い方: pelmo [オプション]... ファイル..."},
    };
    std::vector<std::pair<std::vector<std::string>, bool>> languages = {
        {{"LC_ALL=C", "LANGUAGE="}, false},
        {{"LC_ALL=C.UTF-8", "LANGUAGE=ja"}, true},
        // LANGUAGE is no choice under the C locale.
        {{"LC_ALL=C", "LANGUAGE=ja"}, false},
    };
    if (LocaleInstalled("ja_JP.UTF-8")) languages.push_back({{"LC_ALL=", "LANGUAGE=", "LANG=ja_JP.UTF-8"}, true});
    for (const auto& [env, japanese] : languages) {
        SCOPED_TRACE(env.back());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<std::string> argv = {PELMO_CONVERTER_FILE};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            const Ran r = RunProgram(argv, dir.path().string(), env);
            EXPECT_EQ(r.status, c.status);
            const std::string& said = c.onStandardError ? r.err : r.out;
            const std::string& expected = japanese ? c.japanese : c.english;
            EXPECT_NE(said.find(expected), std::string::npos) << said;
        }
    }
}

}  // namespace
