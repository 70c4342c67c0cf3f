// The converter's messages in the user's language: English as written, or
// Japanese from the catalogue, chosen as gettext chooses; the texts filled
// in as a translation orders them.
#include <gtest/gtest.h>

#include <sstream>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale.h>

#include "converter/core/convert.h"
#include "converter/core/messages.h"
#include "library/conversion.h"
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

// The library's and the file formats' reasons, kept as texts and words:
// the words as the library says them in English, in Japanese from the
// catalogue, nested texts, plurals and reordered places included.
TEST(Messages, TheLibrarysReasonsInBothLanguages)
{
    using platform::Reason;
    const Reason nested = Reason::Text(N_("%s (track %s, byte %s)"),
                                       {Reason::Text(N_("the track ends inside %s"), {Reason::Text(N_("a meta event"))}),
                                        "2", "40"});
    EXPECT_EQ(nested.English(), "the track ends inside a meta event (track 2, byte 40)");
    EXPECT_EQ(converter::MessageOf(nested).Said(), nested.English());
    EXPECT_EQ(converter::MessageOf(nested).Japanese(), "メタイベントの途中でトラックが終わっています（トラック2、40バイト目）");
    for (unsigned long n : {1ul, 3ul}) {
        const Reason notes = Reason::Counted(NN_("channel %s (%s note)", "channel %s (%s notes)"), n, {"4", std::to_string(n)});
        EXPECT_EQ(notes.English(), n == 1 ? "channel 4 (1 note)" : "channel 4 (3 notes)");
        EXPECT_EQ(converter::MessageOf(notes).Said(), notes.English());
        EXPECT_EQ(converter::MessageOf(notes).Japanese(), "チャンネル4（" + std::to_string(n) + "音）");
    }

    // What the library itself answers: in English the converter says what
    // the library's reason says; in Japanese the catalogue's words.
    TempDir dir;
    std::filesystem::create_directory(dir / "b.wav");
    const std::vector<std::uint8_t> text = {'c'};
    const struct {
        std::string textPath;
        std::string japanese;
    } cases[] = {
        {dir / "a.wav", "\".wav\" で終わるファイルは、上書きしてしまわないように変換しません"},
        {dir / "b.txt", "\"" + dir / "b.wav" + "\" は通常のファイルではありません"},
        {dir / "none/c.txt", "フォルダー \"" + dir / "none" + "\" をロックできません: ファイルもフォルダーもありません"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textPath);
        pelmo::ConversionRequest request;
        request.textPath = c.textPath;
        request.text = &text;
        const pelmo::ConversionResult result = pelmo::Convert(request);
        ASSERT_NE(result.end, pelmo::ConversionResult::End::Done);
        EXPECT_EQ(converter::ReasonOf(result).Said(), result.reason);
        EXPECT_EQ(converter::ReasonOf(result).Japanese(), c.japanese);
    }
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
    // A MIDI file of one note, and one whose track says it is longer than
    // the file.
    const std::string header("MThd\0\0\0\6\0\0\0\1\0\x60MTrk", 18);
    WriteFile(dir / "t.mid", header + std::string("\0\0\0\x0c\0\x90\x3c\x40\x60\x80\x3c\0\0\xff\x2f\0", 16));
    WriteFile(dir / "bad.mid", header + std::string("\0\0\0\x64", 4));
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
        {"import summary", {"--import", "t.mid"}, 0, true,
         "pelmo: Made by pelmo from \"t.mid\" (format 0, 1 track, 96 ticks a quarter note): voice 1 is channel 1 "
         "(1 note). Tempo m030 from the file's first tempo (120 quarter notes a minute in the file, 120 in the text).\n",
         "pelmo: \"t.mid\"（フォーマット0、トラック1個、4分音符96ティック）から作りました: 1声目はチャンネル1（1音）。"
         "速さはファイルの最初のテンポからm030（1分間に4分音符がファイルでは120、テキストでは120）。\n"},
        // The text's own line after the byte 0x1A, in the user's language too.
        {"imported text", {"--import", "t.mid"}, 0, false, "\x1AMade by pelmo from \"t.mid\" (format 0",
         "\x1A\"t.mid\"（フォーマット0、トラック1個"},
        {"offset without playing", {"--from=10", "s.txt"}, 2, true,
         "pelmo: the option \"--from\" tells where to play from: give -p (--play) as well",
         "pelmo: オプション \"--from\" は演奏を始める位置を指定します: -p（--play）も指定してください"},
        {"MIDI file refused", {"--import", "bad.mid"}, 1, true,
         "pelmo: \"bad.mid\" cannot be read: the track says it holds 100 bytes, but the file has 0 left (track 1, byte 22)",
         "pelmo: \"bad.mid\" を読めません: トラックの長さは100バイトとありますが、ファイルの残りは0バイトしかありません（トラック1、22バイト目）"},
        {"no audio output", {"-q", "-p", "s.txt"}, 1, true,
         "pelmo: cannot play " + dir / "s.wav" + ": no audio output: ",
         "pelmo: " + dir / "s.wav" + " を演奏できません: 音声の出力先がありません: "},
    };
    // Playing finds no audio output.
    std::vector<std::pair<std::vector<std::string>, bool>> languages = {
        {{"SDL_AUDIODRIVER=none-such", "LC_ALL=C", "LANGUAGE="}, false},
        {{"SDL_AUDIODRIVER=none-such", "LC_ALL=C.UTF-8", "LANGUAGE=ja"}, true},
        // LANGUAGE is no choice under the C locale.
        {{"SDL_AUDIODRIVER=none-such", "LC_ALL=C", "LANGUAGE=ja"}, false},
    };
    // Where the Japanese locale is generated (CI generates it), the usual way
    // of choosing it too.
    if (LocaleInstalled("ja_JP.UTF-8"))
        languages.push_back({{"SDL_AUDIODRIVER=none-such", "LC_ALL=", "LANGUAGE=", "LANG=ja_JP.UTF-8"}, true});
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

// The columns a line takes on a terminal: East Asian wide characters two.
std::size_t DisplayWidth(const std::string& utf8)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                          (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6);
        width += wide ? 2 : 1;
        i += length;
    }
    return width;
}

// Every option's words start in one column, on the terminal, whatever the
// language, and no row runs past 80 columns.
TEST(Messages, TheHelpsColumnsLineUpInEitherLanguage)
{
    for (const char* language : {"LANGUAGE=", "LANGUAGE=ja"}) {
        SCOPED_TRACE(language);
        const Ran r = RunProgram({PELMO_CONVERTER_FILE, "--help"}, ".", {"LC_ALL=C.UTF-8", language});
        ASSERT_EQ(r.status, 0);
        std::istringstream help(r.out);
        std::size_t rows = 0;
        bool options = false;
        for (std::string line; std::getline(help, line);) {
            if (line.empty()) options = false;
            if (line == "Options:" || line == "オプション:") options = true;
            if (!options || line.size() < 3 || line[0] != ' ') continue;
            ++rows;
            EXPECT_LE(DisplayWidth(line), 80u) << line;
            // The option itself (none on a row that goes on with the words
            // above), then two blanks or more, then its words.
            const std::size_t first = line.find_first_not_of(' ');
            if (first == 23) continue;  // words going on
            const std::size_t gap = line.find("  ", first);
            if (gap == std::string::npos) continue;  // an option alone, its words below
            const std::size_t words = line.find_first_not_of(' ', gap);
            EXPECT_EQ(DisplayWidth(line.substr(0, words)), 23u) << line;
        }
        EXPECT_GT(rows, 20u);
    }
}

}  // namespace

namespace {

// The language chosen as gettext chooses it among the catalogues there are.
TEST(Messages, JapaneseChosenAsGettextChooses)
{
    struct Case {
        const char* locale;
        const char* language;
        bool japanese;
    } cases[] = {
        {"C", "", false},
        {"C", "ja", false},  // LANGUAGE is no choice under the C locale
        {"POSIX", "ja", false},
        {"C.UTF-8", "", false},
        {"C.UTF-8", "ja", true},
        {"ja_JP.UTF-8", "", true},
        {"ja_JP.UTF-8", nullptr, true},
        {"ja_JP.UTF-8", "de", false},  // a language without a catalogue is English
        {"ja_JP.UTF-8", "C:ja", false},  // "C" ends the search
        {"de_DE.UTF-8", "fr:ja_JP", true},
        {"de_DE.UTF-8", "jam:jav", false},
        {"ja@x", "", true},
        {"de_DE.UTF-8", ":ja.UTF-8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " / " + (c.language ? c.language : "(unset)"));
        EXPECT_EQ(converter::MessagesInJapanese(c.locale, c.language), c.japanese);
    }
}

// A copy of the programs reads no catalogue from the folders around it:
// another user's catalogue planted where an installed program would look,
// or where the build tree keeps its own, is never read.
TEST(Messages, ACopyOfTheProgramReadsNoPlantedCatalogue)
{
    namespace fs = std::filesystem;
    TempDir dir;
    const fs::path bin = fs::path(dir.path()) / "x" / "y" / "bin";
    fs::create_directories(bin);
    const fs::path built = fs::path(PELMO_CONVERTER_FILE).parent_path();
    for (const auto& entry : fs::directory_iterator(built))
        if (entry.is_regular_file() && (entry.path() == PELMO_CONVERTER_FILE ||
                                        entry.path().filename().string().find(".so") != std::string::npos))
            fs::copy_file(entry.path(), bin / entry.path().filename());
    // The planted catalogue, for every language a locale may name.
    WriteFile(dir / "evil.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                               "msgid \"unknown option \\\"%s\\\"\"\nmsgstr \"PLANTED %s\"\n");
    for (const char* root : {"x/share/locale", "x/y/share/locale"})
        for (const char* language : {"ja", "ja_JP", "C", "en"}) {
            const fs::path folder = fs::path(dir.path()) / root / language / "LC_MESSAGES";
            fs::create_directories(folder);
            const std::string make = "msgfmt -o '" + (folder / "pelmo.mo").string() + "' '" + dir / "evil.po" + "'";
            ASSERT_EQ(std::system(make.c_str()), 0);
        }
    std::vector<std::pair<std::vector<std::string>, const char*>> languages = {
        {{"LC_ALL=C.UTF-8", "LANGUAGE="}, "unknown option"},
        {{"LC_ALL=C.UTF-8", "LANGUAGE=ja"}, "というオプションはありません"},
        {{"LC_ALL=C.UTF-8", "LANGUAGE=en:ja"}, "というオプションはありません"},
    };
    if (LocaleInstalled("ja_JP.UTF-8"))
        languages.push_back({{"LC_ALL=", "LANGUAGE=", "LANG=ja_JP.UTF-8"}, "というオプションはありません"});
    for (const auto& [env, expected] : languages) {
        SCOPED_TRACE(env.back());
        const Ran r = RunProgram({(bin / "pelmo").string(), "--bogus"}, dir.path().string(), env);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.find("PLANTED"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
    }
}

}  // namespace
