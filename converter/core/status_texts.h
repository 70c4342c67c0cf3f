// The words the converter's windows (Qt's and Windows' own) show, in
// Japanese like the editor's whatever the user's language: the catalogue's
// Japanese (messages.h), as UTF-8.
#pragma once

#include <string>

#include "converter/core/messages.h"
#include "converter/core/status.h"

namespace converter {

// A message of the catalogue in the windows' language.
std::string Shown(const Message& message);
inline std::string Shown(const char* msgid, std::vector<Message> args = {})
{
    return Shown(Message::Of(msgid, std::move(args)));
}

// The window's headline in each phase (empty once stopped).
std::string PhaseHeadline(Phase phase);
// The headline while playing: "演奏中", with where in the text playing
// started when not at its start.
std::string PlayingHeadline(const Snapshot& s);
// The headline while another conversion in the folder is waited for.
std::string WaitingHeadline();
// The headline of a failure in the error box.
std::string ProblemHeadline(Problem problem);
// The stop button, and the same once what was made stays on view.
std::string StopButton();
std::string CloseButton();

}  // namespace converter
