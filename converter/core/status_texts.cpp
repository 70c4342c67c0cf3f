/*
 * Turns a conversion's phase or problem into the Japanese text the windows show. The two switches
 * only choose a catalogue message id, marked with N_; the headline and button functions hand that
 * id to Shown, which fetches the translation. No state is kept between calls, so they may come in
 * any order.
 */
#include "converter/core/status_texts.h"

namespace converter {

namespace {

const char* PhaseMessage(Phase phase)
{
    switch (phase) {
    case Phase::Starting: return N_("Getting ready…");
    case Phase::Converting: return N_("Making the WAV file…");
    case Phase::Playing: return N_("Playing");
    case Phase::Made: return N_("Made");
    case Phase::Failed: return N_("Failed");
    // Stopped has no words of its own: the null returned below becomes an empty headline in
    // PhaseHeadline.
    case Phase::Stopped: break;
    }
    return nullptr;
}

const char* ProblemMessage(Problem problem)
{
    switch (problem) {
    case Problem::CommandLine: return N_("The command line is wrong.");
    case Problem::NoSuchFile: return N_("The file cannot be found.");
    case Problem::PathTooLong: return N_("The file's path is too long (255 bytes at most).");
    case Problem::RefusedName:
        return N_("A file whose extension is .wav, .dat, .mld or .mid cannot be converted: its name is that of a "
                  "file the conversion makes.");
    case Problem::NotWritten: return N_("The WAV file could not be made.");
    case Problem::NotWav: return N_("The WAV file made is not complete.");
    case Problem::SecondVoice: return N_("The second voice could not be made (the WAV file holds the first voice only).");
    case Problem::CutShort: return N_("The WAV file could be made only in part.");
    case Problem::TooLong: return N_("The piece is too long for a WAV file (nothing was made).");
    case Problem::FileError: return N_("A file could not be read or written.");
    case Problem::NoAudio: return N_("Nothing can be played (no audio output can be opened).");
    case Problem::SoundFailed: return N_("The audio output failed while it played.");
    case Problem::PlayerBusy: return N_("The playing before could not be stopped.");
    // Both fall through to the general sentence after the switch, as does a value outside the
    // enum, so the result is never null and ProblemHeadline uses it unchecked.
    case Problem::None:
    case Problem::Other: break;
    }
    return N_("Something went wrong.");
}

}  // namespace

std::string Shown(const Message& message)
{
    return message.Japanese();
}

std::string PhaseHeadline(Phase phase)
{
    const char* msgid = PhaseMessage(phase);
    // The null id must be caught here, before a message is made from it.
    return msgid ? Shown(msgid) : std::string();
}

std::string PlayingHeadline(const Snapshot& s)
{
    // An empty playingFrom gives the plain phase headline; otherwise its text takes the place of
    // %s.
    return s.playingFrom.empty() ? PhaseHeadline(Phase::Playing)
                                 : Shown(N_("Playing (%s)"), {Message::Utf8(s.playingFrom)});
}

std::string WaitingHeadline()
{
    return Shown(N_("Waiting for another conversion in the same folder to end…"));
}

std::string ProblemHeadline(Problem problem)
{
    return Shown(ProblemMessage(problem));
}

std::string StopButton()
{
    return Shown(N_("Stop"));
}

std::string CloseButton()
{
    return Shown(N_("Close"));
}

}  // namespace converter
