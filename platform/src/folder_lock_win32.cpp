// The folder lock on Windows: a named mutex in the global namespace, named
// after a hash of the folder's full, long, upper-cased path, so that every
// spelling of one folder meets the same mutex.  A mutex whose owner died is
// handed on as abandoned, and counts as taken.
#include "platform/folder_lock.h"

#include "fnv1a.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

constexpr DWORD kRetryMs = 2;

std::wstring Wide(const std::string& s)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// Runs a call that fills a buffer and tells the size it needs; empty on failure.
template <typename Call>
std::wstring Filled(Call call)
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        buffer.resize(n + 1);
    }
    return {};
}

// The name of the mutex of folder; empty when the folder has no full path.
std::string MutexName(const std::string& folder)
{
    const std::wstring given = Wide(folder.empty() ? "." : folder);
    std::wstring full = Filled([&](wchar_t* b, DWORD n) { return GetFullPathNameW(given.c_str(), n, b, nullptr); });
    if (full.empty()) return {};
    // Short (8.3) names of an existing folder become long ones.
    const std::wstring longName = Filled([&](wchar_t* b, DWORD n) { return GetLongPathNameW(full.c_str(), b, n); });
    if (!longName.empty()) full = longName;
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    // A hash of the UTF-16 units: a mutex name may hold no "\" and is
    // limited in length.
    const std::uint64_t hash = Fnv1a(full);
    char name[64];
    std::snprintf(name, sizeof name, "Global\\pelmo-folder-%016llX", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

FolderLock::~FolderLock()
{
    Release();
}

int FolderLock::Problem(const std::string&)
{
    // A named mutex: no right on the folder is needed.
    return 0;
}

bool FolderLock::Acquire(const std::string& folder, const std::function<bool()>& stopRequested)
{
    Release();
    const DWORD attributes = GetFileAttributesA(folder.empty() ? "." : folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const std::string name = MutexName(folder);
    if (name.empty()) return false;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (!mutex) return false;
    for (;;) {
        const DWORD r = WaitForSingleObject(mutex, kRetryMs);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) {
            mutex_ = mutex;
            return true;
        }
        if (r != WAIT_TIMEOUT || (stopRequested && stopRequested())) break;
    }
    CloseHandle(mutex);
    return false;
}

void FolderLock::Release() noexcept
{
    if (!mutex_) return;
    ReleaseMutex(static_cast<HANDLE>(mutex_));
    CloseHandle(static_cast<HANDLE>(mutex_));
    mutex_ = nullptr;
}

}  // namespace platform
