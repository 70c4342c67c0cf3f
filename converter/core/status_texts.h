// The words the converter's windows (Qt's and Windows' own) show for a
// status, in Japanese like the editor's: UTF-8 texts.
#pragma once

#include <string>

#include "status.h"

namespace converter {

// The window's headline in each phase (empty once stopped).
const char* PhaseHeadline(Phase phase);
// The headline while playing: "演奏中", with where in the text playing
// started when not at its start.
std::string PlayingHeadline(const Snapshot& s);
// The headline while another conversion in the folder is waited for.
const char* WaitingHeadline();
// The headline of a failure in the error box.
const char* ProblemHeadline(Problem problem);

}  // namespace converter
