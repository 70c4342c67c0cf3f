// The names of the editor's working files.
#pragma once

namespace editor {

// The working files, in the working folder: the text the editor writes and
// the WAV and MLD files the converter makes of it.
inline constexpr char kWorkingText[] = "pelmo.txt";
inline constexpr char kWorkingWav[] = "pelmo.wav";
inline constexpr char kWorkingMld[] = "pelmo.mld";
inline constexpr const char* kWorkingNames[] = {kWorkingText, kWorkingWav, kWorkingMld};

}  // namespace editor
