// The I/O error's kinds and their messages, shared by the unit tests and by
// the Windows build's own test program: each kind raised by shared code
// gives the system's own code and text for it, each system code reads back
// as its kind, and failures the system really reports come with their kind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/io.h"

namespace errorcases {

using platform::ErrorKind;

struct ErrorCase {
    ErrorKind kind;
    const char* name;
    int posixCode;        // errno, 0 when POSIX has none
    int windowsCode;      // GetLastError's code
    const char* posixText;  // what the user reads on Linux
};

inline const ErrorCase kErrorCases[] = {
    {ErrorKind::NotFound, "not found", 2 /*ENOENT*/, 2 /*ERROR_FILE_NOT_FOUND*/, "No such file or directory"},
    {ErrorKind::AccessDenied, "access denied", 13 /*EACCES*/, 5 /*ERROR_ACCESS_DENIED*/, "Permission denied"},
    {ErrorKind::DiskFull, "disk full", 28 /*ENOSPC*/, 112 /*ERROR_DISK_FULL*/, "No space left on device"},
    {ErrorKind::NameTaken, "name taken", 17 /*EEXIST*/, 80 /*ERROR_FILE_EXISTS*/, "File exists"},
    {ErrorKind::ShortRead, "short read", 0, 38 /*ERROR_HANDLE_EOF*/, "Unexpected end of file"},
};

#ifdef _WIN32
inline int Native(const ErrorCase& c) { return c.windowsCode; }
#else
inline int Native(const ErrorCase& c) { return c.posixCode; }
#endif

// What is wrong with the messages of the kinds; empty when nothing is.
inline std::vector<std::string> MessageFaults()
{
    std::vector<std::string> faults;
    auto expect = [&](bool ok, const ErrorCase& c, const std::string& what) {
        if (!ok) faults.push_back(std::string(c.name) + ": " + what);
    };
    for (const auto& c : kErrorCases) {
        const platform::EInOutError e(c.kind, "x.wav", "cannot write");
        const std::string reason = e.Reason();
        expect(e.Kind() == c.kind && e.ErrorCode() == Native(c), c, "raised by kind, the system's code goes with it");
        expect(std::string(e.what()) == "cannot write \"x.wav\": " + reason, c, "the message is " + std::string(e.what()));
        expect(!reason.empty() && reason.rfind("error ", 0) != 0, c, "the system has no text: " + reason);
#ifdef _WIN32
        expect(reason == platform::SystemMessage(c.windowsCode), c, "the reason is the system's text: " + reason);
        // The C library's code read as a Windows code names another cause
        // (EEXIST, 17, is "cannot move the file to a different disk drive").
        if (c.posixCode != 0 && c.posixCode != c.windowsCode)
            expect(reason != platform::SystemMessage(c.posixCode), c, "the C library's code was read: " + reason);
        if (c.kind == ErrorKind::ShortRead)
            expect(reason != platform::SystemMessage(5 /*EIO*/), c, "EIO was read as a Windows code: " + reason);
#else
        expect(reason == c.posixText, c, "the reason reads " + reason);
#endif
        if (Native(c) != 0) {
            const platform::EInOutError native(Native(c), "x.wav", "cannot write");
            expect(native.Kind() == c.kind, c, "the system's code reads back as its kind");
            expect(native.Reason() == reason, c, "the system's code gives the same reason");
        }
        const platform::EInOutError retold(e, "y.wav", "cannot replace");
        expect(retold.Kind() == c.kind && retold.Reason() == reason && retold.Path() == "y.wav", c,
               "a failure told of another path keeps its kind and reason");
    }
    return faults;
}

// Failures the system reports, provoked in folder (which ends in a
// separator), and the kinds they come with; empty when all are right.
inline std::vector<std::string> ProvokedFaults(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> faults;
    auto expectKind = [&](const char* what, ErrorKind kind, auto&& action) {
        try {
            action();
            faults.push_back(std::string(what) + ": no error");
        } catch (const platform::EInOutError& e) {
            if (e.Kind() != kind) faults.push_back(std::string(what) + ": " + e.what());
        }
    };
    platform::BinaryFile file;
    expectKind("opening a missing file", ErrorKind::NotFound, [&] { file.OpenRead(folder + "missing.txt"); });
    expectKind("opening in a missing folder", ErrorKind::NotFound,
               [&] { file.OpenRead(folder + "missing" + folder.back() + "a.txt"); });

    const std::string small = folder + "small.dat";
    platform::WriteWholeFile(small, "abc", 3);
    expectKind("reading past the end", ErrorKind::ShortRead, [&] {
        file.OpenRead(small);
        char buffer[8];
        file.ReadExact(buffer, sizeof buffer);
    });
    file.CloseQuietly();

    const std::string locked = folder + "locked.wav";
    platform::WriteWholeFile(locked, "old", 3);
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // A working file is made new: a file of the user's under its name is
    // left alone, and its name is taken.
    expectKind("a working file over a user's file", ErrorKind::NameTaken, [&] { file.CreateWorking(locked); });
    file.CloseQuietly();
    expectKind("replacing a read-only file", ErrorKind::AccessDenied, [&] { platform::RenameOver(small, locked); });
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    platform::RemoveFile(locked);
    platform::RemoveFile(small);
    return faults;
}

}  // namespace errorcases
