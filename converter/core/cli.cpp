/*
 * Turns the words of a command line into a Command and carries that out. ParseCommandLine chooses
 * between two readers, one for getopt_long options and one for the editor's unquoted words. Either
 * reader yields the work to do or a Usage command with its message, and nothing is converted while
 * reading. Run then acts on the kind, speaks through the session and turns outcomes into the exit
 * status. ParseOptions relies on getopt_long's global state, so two threads must not parse at the
 * same time.
 */
#include "converter/core/cli.h"

#include <getopt.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/io.h"
#include "converter/core/hearing.h"
#include "converter/core/words.h"

namespace converter {

namespace {

// The help, a paragraph a message.
constexpr const char* kUsage[] = {
    N_("Usage: pelmo [OPTION]... FILE...\n"
       "  or:  pelmo FILE [TITLE [AUTHOR...]] [/p]\n"),
    N_("Converts each MML text FILE into a WAV file beside it (8-bit, 11025 Hz;\n"
       "stereo when the text holds a second voice after \"=\") and a ringtone (MLD)\n"
       "file of the same notes, and on request a Standard MIDI File.  They take the\n"
       "text's name as written with the extension \".wav\", \".mld\" or \".mid\" (on\n"
       "Windows with the letters A to Z of the name in lower case).\n"),
    N_("Options:\n"
       "  -t, --title=TITLE    the title for the MLD and MIDI files\n"
       "  -a, --author=AUTHOR  the author for the MLD and MIDI files\n"
       "  -p, --play           play each text while its WAV file is made\n"
       "      --midi           write a Standard MIDI File (\".mid\") as well\n"
       "      --no-mld         write no MLD file\n"
       "      --from=OFFSET    with -p: play from the note at or behind byte OFFSET of\n"
       "                       the text (counted from 0), in the state the text has\n"
       "                       there (tempo, length, octave, volume, voice); the WAV\n"
       "                       and MLD files still hold the whole text\n"
       "      --tone=MML       only play MML (such as \"v080o5+g\") as a short tone of a\n"
       "                       quarter second, through the library like any text: no\n"
       "                       file is left behind, no window shown, and a newer tone\n"
       "                       ends an older one\n"
       "      --import         read FILE as a Standard MIDI File and write an MML text\n"
       "                       of it to standard output (see below)\n"
       "  -o, --output=TEXT    with --import: write the text to the file TEXT instead\n"
       "      --voices=A[,B]   with --import: the voices, each a channel (1 to 16) or\n"
       "                       \"t\" and a track number (\"t2\"); by default the two\n"
       "                       melodic channels with the most notes\n"
       "      --tempo=N        with --import: the text's tempo \"m\" (1 to 100, 4N\n"
       "                       quarter notes a minute); by default the file's first\n"
       "  -q, --quiet          report failures only\n"
       "      --window         show the player window: the progress, playing with a\n"
       "                       stop button, what was made or why not\n"
       "      --no-window      show no window; without either option the window\n"
       "                       shows when there is no terminal but a display (as\n"
       "                       when the editor starts pelmo)\n"
       "  -h, --help           show this help and exit\n"
       "      --version        show the version and exit\n"
       "      --               every word after it is a FILE, even one beginning\n"
       "                       with \"-\"\n"),
    N_("The second form is the one the editor uses, its words unquoted: FILE is the\n"
       "run of leading words that names an existing file (so a path with blanks\n"
       "needs no quotes), the next word is the title, the rest the author, and a\n"
       "last word \"/p\" plays the WAV file (\"/p:OFFSET\" plays it as --from does).\n"
       "It converts one file.  Words that name more than one file, read in\n"
       "different ways, are refused.\n"),
    N_("With --import the text has one or two voices, each one note at a time: of a\n"
       "chord the top note, moved by whole octaves into o3 to o5, every note on the\n"
       "nearest length step of the file's own times (tempo changes included), so\n"
       "that no voice drifts.  What was changed is told on standard error and in a\n"
       "line at the end of the text, behind a byte 0x1A, where nothing is read.\n"),
    N_("Messages are in English or Japanese, as the user's language is: the first\n"
       "of the environment variables LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is\n"
       "set (LANG=ja_JP.UTF-8 or LANGUAGE=ja for Japanese, LANGUAGE=en or LANG=C\n"
       "for English; LANGUAGE counts only under a locale other than C); on Windows\n"
       "the display language.  The player window speaks Japanese, as the editor\n"
       "does.\n"),
    N_("Examples:\n"
       "  pelmo song.txt                     write song.wav and song.mld\n"
       "  pelmo song.txt Title Me /p         ... with a title and an author, and play\n"
       "  pelmo --midi -t \"My song\" song.txt  write song.mid as well\n"
       "  pelmo -q --no-mld --midi *.txt     a WAV and a MIDI file of every text\n"
       "  pelmo -- -odd-name.txt             a file whose name begins with \"-\"\n"
       "  pelmo --import -o tune.txt tune.mid  make a text of a MIDI file\n"),
    N_("Exit status:\n"
       "  0    every file was converted\n"
       "  1    a file could not be converted in full (the others still were)\n"
       "  2    the command line is wrong\n"
       "  130  stopped by Ctrl+C or the window's stop button (128 + the signal;\n"
       "       143 after SIGTERM, which a newer run for the same WAV file sends)\n"),
};

// A byte offset: decimal digits only.
std::optional<std::size_t> ParseOffset(std::string_view word)
{
    // Signs, blanks and the empty word are refused here, and at most 15 digits stay far below the
    // 64-bit limit, so stoull cannot throw. "0012" gives 12, while "-5" and "5x" give nothing.
    if (word.empty() || word.size() > 15 || word.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return static_cast<std::size_t>(std::stoull(std::string(word)));
}

// An option of --import; what is wrong with its value, or nothing.
Message ImportOption(int option, const char* value, ImportTask& task)
{
    // An empty Message means the value was accepted and stored in task. The caller passes only
    // 'o', 'U' and 'E', so the default branch is --tempo.
    switch (option) {
    case 'o': task.output = value; return {};
    case 'U':
        if (const auto voices = ParseVoiceChoice(value)) {
            task.options.voices = *voices;
            return {};
        }
        return Tr(N_("the option \"--voices\" needs one or two channels (1 to 16) or tracks (\"t1\"), not \"%s\""),
                  {value});
    default:
        // ParseOffset does the digit check and the range is checked here: "050" is tempo 50, while
        // "0", "101" and "4.5" are refused.
        if (const auto tempo = ParseOffset(value); tempo && *tempo >= 1 && *tempo <= 100) {
            task.options.tempo = static_cast<int>(*tempo);
            return {};
        }
        return Tr(N_("the option \"--tempo\" needs a tempo from 1 to 100, not \"%s\""), {value});
    }
}

// --import with its one MIDI file.
Command ImportCommand(Command command, bool import, const std::string& importOnly, int files, char** file)
{
    // Usage until proved otherwise: the kind changes only in the last branch, when --import was
    // given with exactly one file.
    command.kind = Command::Kind::Usage;
    // importOnly holds the last such option read, so "pelmo --tempo=50 song.txt" is refused with
    // "--tempo" named.
    if (!import)
        command.error = Tr(N_("the option \"%s\" goes with \"--import\""), {importOnly});
    else if (files != 1)
        command.error = files == 0 ? Tr(N_("no MIDI file given")) : Tr(N_("\"--import\" reads one MIDI file"));
    else {
        command.kind = Command::Kind::Import;
        // The word is taken as it stands. Unlike text files it does not go through MatchingFiles,
        // so a pattern is not expanded here.
        command.import.midiPath = file[0];
    }
    return command;
}

// Only the first word decides. "-p song.txt" is the option form, but "song.txt -p" is the
// editor's, and so is a first word such as "-odd.txt" when a file of that name exists. A leading
// "--" therefore forces the option form, unless a file has that name.
bool IsOptionForm(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& fileExists)
{
    return !args.empty() && !args[0].empty() && args[0][0] == '-' && !fileExists(args[0]);
}

// Collects the options first and decides what they mean together afterwards, so their order on the
// line hardly matters. A malformed option ends the reading at once with a Usage command.
Command ParseOptions(const std::vector<std::string>& args)
{
    // The capital letters are codes for long options only: they are missing from the short option
    // string, so "-M" is unknown. getopt_long also takes a clear abbreviation, such as "--ti" for
    // --title, but "--t" fits several options and is refused as unknown.
    static const option kLong[] = {
        {"title", required_argument, nullptr, 't'}, {"author", required_argument, nullptr, 'a'},
        {"play", no_argument, nullptr, 'p'},        {"midi", no_argument, nullptr, 'M'},
        {"no-mld", no_argument, nullptr, 'N'},      {"quiet", no_argument, nullptr, 'q'},
        {"help", no_argument, nullptr, 'h'},        {"version", no_argument, nullptr, 'V'},
        {"window", no_argument, nullptr, 'W'},      {"no-window", no_argument, nullptr, 'w'},
        {"from", required_argument, nullptr, 'F'},  {"tone", required_argument, nullptr, 'T'},
        {"import", no_argument, nullptr, 'I'},      {"output", required_argument, nullptr, 'o'},
        {"voices", required_argument, nullptr, 'U'}, {"tempo", required_argument, nullptr, 'E'},
        {nullptr, 0, nullptr, 0},
    };
    // getopt_long begins at index 1, so a program name has to fill index 0.
    std::vector<std::string> words = {"pelmo"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not grow or change from here on.
    // getopt_long may reorder the pointers, which leaves args as it was.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    Command command;
    // Settings shared by all texts of the line; each file gets its own copy further down.
    Task options;
    bool help = false;
    bool version = false;
    // getopt_long keeps its state in globals: 0 starts it afresh.
    optind = 0;
    // Keeps getopt_long from printing messages of its own; errors are told through command.error,
    // in the user's language.
    opterr = 0;
    const int argc = static_cast<int>(words.size());
    int c;
    bool import = false;
    std::string importOnly;  // an option that --import needs
    // The leading ':' makes a missing value come back as ':' instead of '?', which gives it a
    // message of its own. File words between options are moved behind them, so after the loop
    // optind points at the first file.
    while ((c = getopt_long(argc, argv.data(), ":t:a:pqho:", kLong, nullptr)) != -1) {
        switch (c) {
        // Title and author are turned into UTF-8 here, whereas file names and the MML of --tone
        // are kept in the bytes they came in.
        case 't': options.title = platform::codepage::SystemToUtf8(optarg); break;
        case 'a': options.author = platform::codepage::SystemToUtf8(optarg); break;
        case 'p': options.play = true; break;
        case 'M': options.midi = true; break;
        case 'N': options.mld = false; break;
        case 'q': options.quiet = true; break;
        case 'h': help = true; break;
        case 'V': version = true; break;
        // Of --window and --no-window the later one wins. With neither the value stays unset, and
        // ShowsWindow looks at the terminal instead.
        case 'W': command.window = true; break;
        case 'w': command.window = false; break;
        case 'F':
            // Stores and tests in one step. The test asks whether there is a value, not whether it
            // is nonzero, so "--from=0" is accepted.
            if (!(options.playFrom = ParseOffset(optarg))) {
                command.kind = Command::Kind::Usage;
                command.error = Tr(N_("the option \"--from\" needs a byte offset, not \"%s\""), {optarg});
                return command;
            }
            break;
        case 'T':
            // Reading goes on after this, so a later malformed option still turns the command into
            // Usage.
            command.kind = Command::Kind::Tone;
            command.tone = optarg;
            break;
        case 'I': import = true; break;
        case 'o':
        case 'U':
        case 'E':
            // The values go straight into command.import even when --import has not been seen yet,
            // since it may follow later on the line.
            if (Message error = ImportOption(c, optarg, command.import); !error.empty()) {
                command.kind = Command::Kind::Usage;
                command.error = error;
                return command;
            }
            // Remembered so that ImportCommand can name the option if --import never came.
            importOnly = c == 'o' ? "--output" : c == 'U' ? "--voices" : "--tempo";
            break;
        case ':':
            command.kind = Command::Kind::Usage;
            // getopt_long has already stepped past the option, so the word before optind is the
            // one lacking its value: "pelmo -p --title" names "--title".
            command.error = Tr(N_("the option \"%s\" needs a value"), {argv[optind - 1]});
            return command;
        default:
            // For an unknown letter inside a group only that letter is named: "-pz" is answered
            // with "-z".
            command.kind = Command::Kind::Usage;
            // For a known long option given a value ("--midi=1") getopt_long
            // sets optopt to that option's own code: the word is named then.
            if (optopt == 0)
                command.error = Tr(N_("unknown option \"%s\""), {argv[optind - 1]});
            else if (std::string_view(argv[optind - 1]).starts_with("--"))
                command.error = Tr(N_("the option \"%s\" takes no value"), {argv[optind - 1]});
            else
                command.error = Tr(N_("unknown option \"%s\""), {"-" + std::string(1, static_cast<char>(optopt))});
            return command;
        }
    }
    // The order of these checks is the order of precedence: help, version, tone, import, and
    // conversion last. Help therefore wins over a missing file, but not over a malformed option,
    // which has returned already.
    if (help) {
        command.kind = Command::Kind::Help;
        return command;
    }
    if (version) {
        command.kind = Command::Kind::Version;
        return command;
    }
    if (command.kind == Command::Kind::Tone) {
        // Words left over would be files, and a tone is played without any.
        if (optind < argc) {
            command.kind = Command::Kind::Usage;
            command.error =
                Tr(N_("the option \"--tone\" plays a tone alone and takes no text file, not \"%s\""), {argv[optind]});
        }
        return command;
    }
    // An import option without --import comes this way too, to be refused there instead of being
    // dropped silently.
    if (import || !importOnly.empty()) return ImportCommand(command, import, importOnly, argc - optind, argv.data() + optind);
    // An offset to play from means nothing without playing: said, not ignored.
    if (options.playFrom && !options.play) {
        command.kind = Command::Kind::Usage;
        command.error = Tr(N_("the option \"--from\" tells where to play from: give -p (--play) as well"));
        return command;
    }
    // One word may stand for several files, and each becomes a task with the same settings. A word
    // that yields no file adds nothing.
    for (int i = optind; i < argc; ++i) {
        for (const auto& file : platform::MatchingFiles(argv[i])) {
            Task t = options;
            t.textPath = file;
            command.tasks.push_back(t);
        }
    }
    // Reached both when no file word was given and when none of the words yielded a file.
    if (command.tasks.empty()) {
        command.kind = Command::Kind::Usage;
        command.error = Tr(N_("no text file given"));
    }
    return command;
}

// The words name more than one file when read in different ways: no file
// is guessed at.
Message AmbiguityError(const Request& request)
{
    // The list grows by wrapping what is there already: for files a, b and c it reads "a" and "b"
    // and "c", with the joining word translated at each step.
    Message files = "\"" + request.textPath + "\"";
    for (const auto& other : request.alsoNamed) files = Tr(N_("%s and \"%s\""), {files, other});
    return Tr(N_("the words name more than one file: %s; give the one meant after \"--\" (pelmo -- FILE), quoted if it "
                 "holds blanks"),
              {files});
}

// Reads the editor's form, in which blanks may belong to the path. When text is given, the words
// are read from it and args is not used. The result holds one task at most, along with notes for
// words that look like a different intention.
Command ParseEditorWords(const std::vector<std::string>& args, const std::optional<std::string>& text,
                         const std::function<bool(const std::string&)>& fileExists)
{
    Command command;
    const auto request = text ? ParseWordText(*text, fileExists) : ParseWords(args, fileExists);
    if (!request) {
        command.kind = Command::Kind::Usage;
        command.error = Tr(N_("no text file given"));
        return command;
    }
    // Checked before a task is made, so an ambiguous line converts nothing.
    if (!request->alsoNamed.empty()) {
        command.kind = Command::Kind::Usage;
        command.error = AmbiguityError(*request);
        return command;
    }
    Task t;
    t.textPath = request->textPath;
    t.title = platform::codepage::SystemToUtf8(request->title);
    t.author = platform::codepage::SystemToUtf8(request->author);
    t.play = request->play;
    // "/p:120" plays from byte 120 and "/p:x" is refused. With a plain "/p" there is no offset to
    // read, and playFrom stays unset.
    if (request->from && !(t.playFrom = ParseOffset(*request->from))) {
        command.kind = Command::Kind::Usage;
        command.error = Tr(N_("the play word \"/p:%1$s\" needs a byte offset, not \"%1$s\""), {*request->from});
        return command;
    }
    command.tasks.push_back(t);

    // Words that look meant for another form: tell, and convert as told.
    const std::vector<std::string>& after = request->after;
    // Gathers the path and the unbroken run of existing files right behind it, only to word the
    // note. With a.txt, b.txt and c.txt all present, the note suggests "pelmo -- a.txt b.txt
    // c.txt", yet a.txt remains the one task.
    std::vector<std::string> files = {request->textPath};
    for (std::size_t i = 0; i < after.size() && fileExists(after[i]); ++i) files.push_back(after[i]);
    if (files.size() > 1) {
        std::string line = "pelmo --";
        for (const auto& f : files) line += " " + f;
        command.notes.push_back(Tr(N_("the title \"%s\" is the name of a file too; it is taken as the title.  To "
                                      "convert several files, put them after \"--\" (or any option): %s"),
                                   {request->title, line}));
    }
    for (const auto& word : after) {
        // The length test passes over a bare "--". For "song.txt --midi" the note suggests "pelmo
        // --midi song.txt", and the break below keeps it to the first such word.
        if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
            command.notes.push_back(
                Tr(N_("\"%s\" is taken as a word of the title or author; options go first: %s"),
                   {word, "pelmo " + word + " " + request->textPath}));
            break;
        }
    }
    return command;
}

}  // namespace

// Each paragraph is looked up as a message of its own, so one without a translation does not
// affect the others. Paragraphs end in a line break, and the one added between them makes the
// blank line.
std::string UsageText()
{
    std::string text;
    for (const char* paragraph : kUsage) {
        if (!text.empty()) text += '\n';
        text += Tr(paragraph).Said();
    }
    return text;
}

std::string VersionText()
{
    return std::string("pelmo ") + PELMO_VERSION;
}

// The text goes to the editor's form only; the option form works from the separate words.
// fileExists is passed in and decides both which form is meant and where a path ends.
Command ParseCommandLine(const std::vector<std::string>& args,
                         const std::function<bool(const std::string&)>& fileExists,
                         const std::optional<std::string>& text)
{
    if (args.empty()) {
        Command command;
        command.kind = Command::Kind::Usage;
        command.error = Tr(N_("no text file given"));
        return command;
    }
    return IsOptionForm(args, fileExists) ? ParseOptions(args) : ParseEditorWords(args, text, fileExists);
}

// True when at least one text is to be played. A tone makes sound as well but does not count, as
// its kind is not Convert.
bool PlaysAText(const Command& command)
{
    return command.kind == Command::Kind::Convert &&
           std::any_of(command.tasks.begin(), command.tasks.end(), [](const Task& t) { return t.play; });
}

// A wrong command line counts too, so that its message can be seen when there is no terminal. A
// display is required even with --window; given one, an explicit option outweighs the terminal,
// and without an option the window shows only if there is no terminal.
bool ShowsWindow(const Command& command, bool hasTerminal, bool hasDisplay)
{
    const bool converts = command.kind == Command::Kind::Convert || command.kind == Command::Kind::Usage;
    return converts && command.window.value_or(!hasTerminal) && hasDisplay;
}

// Only the first task is described, even when several texts follow. A command without tasks leaves
// the status untouched.
void Describe(const Command& command, Status& status)
{
    if (command.tasks.empty()) return;
    status.Update([&](Snapshot& s) {
        s.title = command.tasks.front().title;
        s.play = command.tasks.front().play;
    });
}

int Run(const std::vector<std::string>& args, const Session& session,
        const std::function<void(const std::string& text, bool error)>& printHelp)
{
    // An empty line gets the whole help as an error here, before ParseCommandLine could answer
    // with its short message.
    if (args.empty()) {
        printHelp(UsageText(), true);
        return kExitUsage;
    }
    return Run(ParseCommandLine(args, platform::FileExists), session, printHelp);
}

// Carries out a command that has been parsed already. Every kind but Convert returns from inside
// the switch; Convert leaves it and goes on to the loop over the texts.
int Run(const Command& command, const Session& session,
        const std::function<void(const std::string& text, bool error)>& printHelp)
{
    switch (command.kind) {
    case Command::Kind::Help: printHelp(UsageText(), false); return kExitConverted;
    case Command::Kind::Version: session.say(VersionText()); return kExitConverted;
    case Command::Kind::Usage:
        session.complain(command.error.Said());
        session.complain(Tr(N_("Try \"pelmo --help\" for more information.")).Said());
        // The same message goes to the session as a failure as well, besides the lines complained
        // above.
        session.Fail(Problem::CommandLine, "", command.error);
        return kExitUsage;
    case Command::Kind::Tone:
        switch (PlayTone(command.tone, session)) {
        case Outcome::Converted: return kExitConverted;
        case Outcome::Failed: return kExitFailed;
        case Outcome::Stopped: return kExitStopped;
        }
        // Reached only if PlayTone gives a value outside the three outcomes. It also keeps control
        // from running on into the Import case.
        return kExitFailed;
    case Command::Kind::Import:
        // Anything but success counts as failed here, a stopped import included.
        return ImportMidi(command.import, session) == Outcome::Converted ? kExitConverted : kExitFailed;
    case Command::Kind::Convert: break;
    }
    // The notes are advice, not errors: they are told before the work starts, and the exit status
    // does not change.
    for (const auto& note : command.notes) session.complain(note.Said());
    int status = kExitConverted;
    for (const auto& task : command.tasks) {
        // A failure is remembered while the loop goes on, and a later success does not clear it:
        // if the second of three texts fails, the third is still converted and the result is
        // kExitFailed.
        switch (ConvertText(task, session)) {
        case Outcome::Converted: break;
        case Outcome::Failed: status = kExitFailed; break;
        // Stopping ends the whole run: the remaining texts are not begun, and kExitStopped is
        // returned even if an earlier text had failed.
        case Outcome::Stopped: session.complain(Tr(N_("stopped")).Said()); return kExitStopped;
        }
    }
    return status;
}

}  // namespace converter
