// One player at a time for one sound file, on Windows: a lock file in the
// user's temporary folder, open without sharing for writing and deleted when
// it is closed, so that the system lets it go with its holder however the
// holder ends.  It holds the holder's process number, readable while it is
// held (and only then: the file is gone with its last handle).  A newer
// player asks the holder to end through a named event.
#include "platform/single_player.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/src/fnv1a.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/session.h"
#include "platform/stop.h"

namespace platform {

namespace {

// The lock's name: the sound file's full path, whose case Windows ignores.
std::string LockName(const std::string& soundPath)
{
    const std::string full = AbsolutePath(soundPath);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(path::FoldCase(full.empty() ? soundPath : full))));
    return std::string("pelmo-player-") + hex;
}

// The event through which a newer player asks the holder to end.
HANDLE EndRequest(const std::string& soundPath)
{
    return CreateEventA(nullptr, TRUE, FALSE, ("Local\\" + LockName(soundPath)).c_str());
}

// The holder's process number, or 0 while it cannot be read (the holder
// is still writing it, or the lock is just being let go).
DWORD HolderOf(const std::string& lockPath)
{
    HANDLE file = CreateFileA(lockPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    char text[16] = {};
    DWORD got = 0;
    const bool read = ReadFile(file, text, sizeof text - 1, &got, nullptr) != 0;
    CloseHandle(file);
    return read ? static_cast<DWORD>(std::strtoul(text, nullptr, 10)) : 0;
}

// Ends the process holder; false when it is there and cannot be ended.
bool End(DWORD holder)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, holder);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // gone already
    const bool ended = TerminateProcess(process, 128 + SIGTERM) != 0;
    CloseHandle(process);
    return ended;
}

}  // namespace

struct PlayerLock::Watcher {
    HANDLE request = nullptr;  // set by a newer player
    HANDLE quit = nullptr;     // set when the lock is let go
    std::atomic<bool> gone{false};  // let go, also where quit could not be set
    std::thread thread;
};


std::string PlayerLock::LockPath(const std::string& soundPath)
{
    return RuntimeFolder() + "\\" + LockName(soundPath) + ".lock";
}

PlayerLock::~PlayerLock()
{
    Release();
}

bool PlayerLock::Held() const noexcept
{
    return file_ != nullptr;
}

void PlayerLock::Release() noexcept
{
    if (watcher_) {
        // The watcher stops at its event; where that cannot be set, it is
        // left to its wait (and to the event it holds) rather than waited
        // for without end.
        if (watcher_->thread.joinable()) {
            if (SetEvent(watcher_->quit)) {
                watcher_->thread.join();
                CloseHandle(watcher_->quit);
                CloseHandle(watcher_->request);
                delete watcher_;
            } else {
                watcher_->gone = true;
                watcher_->thread.detach();
            }
        } else {
            if (watcher_->quit) CloseHandle(watcher_->quit);
            CloseHandle(watcher_->request);
            delete watcher_;
        }
        watcher_ = nullptr;
    }
    // Closing the last handle deletes the file.
    if (file_) CloseHandle(static_cast<HANDLE>(file_));
    file_ = nullptr;
}

PlayerLock::Outcome PlayerLock::Take(const std::string& soundPath, const std::function<bool()>& cancelled,
                                     std::chrono::milliseconds grace)
{
    Release();
    const std::string lockPath = LockPath(soundPath);
    HANDLE request = EndRequest(soundPath);
    if (!request) throw EInOutError(static_cast<int>(GetLastError()), lockPath, "cannot ask the holder of");

    using Clock = std::chrono::steady_clock;
    // Each holder in turn is asked, and given its own grace: a holder that
    // took the lock after another waiter's request answered is asked anew.
    Clock::time_point start = Clock::now();
    DWORD asked = 0;  // the holder asked last
    bool killed = false;
    for (;;) {
        HANDLE file = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = file;
            path_ = lockPath;
            HoldAs(request);
            return Outcome::Taken;
        }
        // Held by another (or just being deleted by its last holder).
        const DWORD code = GetLastError();
        if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) {
            CloseHandle(request);
            throw EInOutError(static_cast<int>(code), lockPath, "cannot lock");
        }
        if (cancelled && cancelled()) {
            CloseHandle(request);
            return Outcome::Cancelled;
        }
        const DWORD holder = HolderOf(lockPath);
        if (holder != 0 && holder != asked) {
            asked = holder;
            start = Clock::now();
            killed = false;
        }
        // Asked on every try: a new holder clears the request when it starts.
        if (!SetEvent(request)) {
            const DWORD failed = GetLastError();
            CloseHandle(request);
            throw EInOutError(static_cast<int>(failed), lockPath, "cannot ask the holder of");
        }
        if (!killed && Clock::now() - start > grace) {
            killed = true;
            // A holder that cannot be ended stays: so reported at once.
            if (holder != 0 && holder != GetCurrentProcessId() && !End(holder)) {
                CloseHandle(request);
                return Outcome::HolderStuck;
            }
        }
        if (Clock::now() - start > 2 * grace) {
            CloseHandle(request);
            return Outcome::HolderStuck;
        }
        Sleep(2);
    }
}

// Makes the lock file just opened this process's lock: its process number in
// it, and a watcher that hears the newer player's request through request
// (which it keeps).  Every failure lets the lock go and raises naming the
// lock file: a lock that a newer player could not find or ask is none.
void PlayerLock::HoldAs(void* requestEvent)
{
    const auto request = static_cast<HANDLE>(requestEvent);
    const auto file = static_cast<HANDLE>(file_);
    auto fail = [&](DWORD code, const char* action) {
        watcher_ = new Watcher;
        watcher_->request = request;
        Release();
        throw EInOutError(static_cast<int>(code), path_, action);
    };
    const std::string pid = std::to_string(GetCurrentProcessId());
    DWORD written = 0;
    if (!SetEndOfFile(file) || !WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr))
        fail(GetLastError(), "cannot write");
    if (written != pid.size()) fail(ERROR_HANDLE_DISK_FULL, "cannot write");
    // A request made of the last holder is answered: this one starts
    // afresh, and a newer player's request reaches it.
    if (!ResetEvent(request)) fail(GetLastError(), "cannot lock");
    const HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!quit) fail(GetLastError(), "cannot lock");
    auto* w = new Watcher;
    w->request = request;
    w->quit = quit;
    try {
        // The watcher ends this program when a newer player's request comes.
        // A wait that fails ends it too: a player that can no longer hear a
        // newer one does not stay playing beside it.
        w->thread = std::thread([w] {
            const HANDLE both[2] = {w->request, w->quit};
            if (WaitForMultipleObjects(2, both, FALSE, INFINITE) != WAIT_OBJECT_0 + 1 && !w->gone) RequestStop(SIGTERM);
        });
    } catch (const std::system_error&) {
        watcher_ = w;
        Release();
        throw EInOutError(ERROR_NOT_ENOUGH_MEMORY, path_, "cannot lock");
    }
    watcher_ = w;
}

}  // namespace platform
