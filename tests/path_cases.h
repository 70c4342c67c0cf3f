// Path-rule cases for both rule sets, shared by the unit tests and by the
// Windows build's own test program.
#pragma once

#include "platform/paths.h"

namespace pathcases {

using platform::path::Rules;

struct FolderCase {
    Rules rules;
    const char* path;
    const char* folder;   // FolderOf
    const char* withSep;  // FolderWithSeparator
};

inline const FolderCase kFolderCases[] = {
    {Rules::Windows, "C:\\music\\song.txt", "C:\\music", "C:\\music\\"},
    {Rules::Windows, "C:\\song.txt", "C:\\", "C:\\\\"},
    {Rules::Windows, "C:song.txt", "C:", "C:\\"},
    {Rules::Windows, "song.txt", "", "\\"},
    {Rules::Windows, "\\song.txt", "\\", "\\\\"},
    {Rules::Windows, "\\\\server\\share\\a.txt", "\\\\server\\share", "\\\\server\\share\\"},
    // 0x95 0x5C is one Shift-JIS character whose second byte is "\".
    {Rules::Windows, "C:\\\x95\x5C\\a.txt", "C:\\\x95\x5C", "C:\\\x95\x5C\\"},
    {Rules::Windows, "C:\\\x95\x5C" "a.txt", "C:\\", "C:\\\\"},
    {Rules::Posix, "/home/Me/song.txt", "/home/Me", "/home/Me/"},
    {Rules::Posix, "/song.txt", "/", "//"},
    {Rules::Posix, "song.txt", "", ""},
    {Rules::Posix, "dir/song.txt", "dir", "dir/"},
    {Rules::Posix, "a\\b:c.txt", "", ""},
};

struct ExtCase {
    Rules rules;
    const char* path;
    const char* ext;
    const char* changed;  // extension changed to ".wav"
};

inline const ExtCase kExtCases[] = {
    {Rules::Windows, "C:\\Music\\Song.TXT", ".TXT", "C:\\Music\\Song.wav"},
    {Rules::Windows, "C:\\my.dir\\song", "", "C:\\my.dir\\song.wav"},
    {Rules::Windows, "C:\\a.b.c", ".c", "C:\\a.b.wav"},
    {Rules::Windows, "x:.dat", ".dat", "x:.wav"},
    // 0x81 0x2E: the "." is the second byte of a double-byte character.
    {Rules::Windows, "C:\\a\x81.", "", "C:\\a\x81..wav"},
    {Rules::Posix, "/home/me/song.txt", ".txt", "/home/me/song.wav"},
    {Rules::Posix, "/home/my.dir/song", "", "/home/my.dir/song.wav"},
    {Rules::Posix, "song", "", "song.wav"},
    {Rules::Posix, "C:\\a\\b.x", ".x", "C:\\a\\b.wav"},
};

struct LowerCase {
    Rules rules;
    const char* path;
    const char* lowered;  // FoldCase
};

inline const LowerCase kLowerCases[] = {
    {Rules::Windows, "C:\\Music\\Song.wav", "c:\\music\\song.wav"},
    {Rules::Windows, "C:\\Music\\\x82\x60.WAV", "c:\\music\\\x82\x60.wav"},
    // "テスト": the second byte of "ス" is "X", and stays.
    {Rules::Windows, "\x83\x65\x83\x58\x83\x67.WAV", "\x83\x65\x83\x58\x83\x67.wav"},
    {Rules::Windows, "A\x83\x41" "B\x83", "a\x83\x41" "b\x83"},  // a lead byte at the end
    {Rules::Posix, "/home/Me/Song.wav", "/home/Me/Song.wav"},
    {Rules::Posix, "Song.WAV", "Song.WAV"},
    {Rules::Posix, "\x83\x65\x83\x58.txt", "\x83\x65\x83\x58.txt"},
};

}  // namespace pathcases
