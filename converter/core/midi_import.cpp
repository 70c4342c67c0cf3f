#include "midi_import.h"

#include "file_checks.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/working_files.h"

namespace converter {

Outcome ImportMidi(const ImportTask& task, const Session& session)
{
    auto fail = [&](const std::string& line) {
        session.complain(line);
        return Outcome::Failed;
    };
    if (const TextProblem no = WhyNoText(task.midiPath); no.problem != Problem::None) return fail(no.message);
    if (!task.output.empty() && platform::SameFile(task.output, task.midiPath))
        return fail("the text would replace the MIDI file itself: \"" + task.output + "\"");
    try {
        const MidiSequence sequence = ReadMidi(platform::ReadWholeFile(task.midiPath, kMaxMidiFileBytes));
        const ImportedText made = MakeText(sequence, task.options, platform::path::FileNameOf(task.midiPath));
        if (task.output.empty())
            session.output(made.text);
        else
            platform::WriteFileReplacing(task.output, made.text.data(), made.text.size());
        session.complain(made.summary);
    } catch (const MidiFormatError& e) {
        return fail("\"" + task.midiPath + "\" cannot be read: " + e.what());
    } catch (const ImportError& e) {
        return fail("\"" + task.midiPath + "\": " + e.what());
    } catch (const platform::EInOutError& e) {
        return fail(e.what());
    }
    return Outcome::Converted;
}

}  // namespace converter
