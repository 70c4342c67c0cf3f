/*
 * Makes one MIDI file into a text in a single pass: the paths are checked, the file is read and
 * parsed, and the text is written with its summary, which is then also told through the session.
 * The failures caught here each become one complaint and the outcome Failed.
 */
#include "converter/core/midi_import.h"

#include "converter/core/file_checks.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"

namespace converter {

Outcome ImportMidi(const ImportTask& task, const Session& session)
{
    auto fail = [&](const Message& line) {
        session.complain(line.Said());
        return Outcome::Failed;
    };
    if (const TextProblem no = WhyNoText(task.midiPath); no.problem != Problem::None) return fail(no.message);
    // Checked before anything is written, as replacing the output would destroy the source. An
    // empty output names no file and is not compared.
    if (!task.output.empty() && platform::SameFile(task.output, task.midiPath))
        return fail(Tr(N_("the text would replace the MIDI file itself: \"%s\""), {task.output}));
    try {
        const MidiSequence sequence = ReadMidi(platform::ReadWholeFile(task.midiPath, kMaxMidiFileBytes));
        const ImportedText made = MakeText(sequence, task.options, platform::path::FileNameOf(task.midiPath));
        // The summary at the text's end is the user's to read: in the
        // user's language, as the terminal says it.
        const std::string said = MessageOf(made.told).Said();
        const std::string text = formats::WithSummary(made.tune, said);
        if (task.output.empty())
            session.output(text);
        else
            platform::WriteFileReplacing(task.output, text.data(), text.size());
        // Told only after the text is written, so a failed write brings its own complaint and no
        // summary.
        session.complain(said);
    } catch (const MidiFormatError& e) {
        return fail(Tr(N_("\"%s\" cannot be read: %s"), {task.midiPath, MessageOf(e.Why())}));
    } catch (const ImportError& e) {
        return fail(Tr(N_("\"%s\": %s"), {task.midiPath, MessageOf(e.Why())}));
    } catch (const platform::EInOutError& e) {
        return fail(FailureOf(e));
    }
    return Outcome::Converted;
}

}  // namespace converter
