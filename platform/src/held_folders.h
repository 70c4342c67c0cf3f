// The folders this process holds open (folder_handle.h), as the file
// services reach them: a path directly in such a folder becomes the folder's
// handle and the file's own name.
#pragma once

#include <memory>
#include <string>

namespace platform::held {

// An open folder, kept open for as long as somebody uses it.
struct Folder {
    explicit Folder(int handle) : fd(handle) {}
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const int fd;
};

// Where an operation on a path goes: the held folder's handle and the name
// in it, or (keep empty) AT_FDCWD and the path itself.
struct At {
    std::shared_ptr<const Folder> keep;
    int fd;
    std::string name;
    const char* c_str() const { return name.c_str(); }
};
At Within(const std::string& path);

// The held folder of that path (with or without a final separator), or
// null when none is held.
std::shared_ptr<const Folder> Find(const std::string& folder);

}  // namespace platform::held
