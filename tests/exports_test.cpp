// The shared library as an outside program sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <set>
#include <sstream>

#include "tests/test_util.h"

#ifndef PELMO_LIBRARY_FILE
#error "PELMO_LIBRARY_FILE names the built library"
#endif

namespace {

using namespace testutil;

TEST(SharedLibrary, ExportsOnlyTheThreeEntryPoints)
{
    const std::string command = "nm -D --defined-only \"" PELMO_LIBRARY_FILE "\"";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (fgets(line, sizeof line, pipe)) {
        std::istringstream in(line);
        std::string address, kind, name;
        in >> address >> kind >> name;
        // Lines with fewer than three fields leave name empty and are skipped, as are absolute
        // symbols, which nm marks "A".
        if (!name.empty() && kind != "A") names.insert(name);
    }
    // A failing nm stops the test here, before its missing output could be read as a wrong export
    // list.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(names, (std::set<std::string>{"zostop", "zorun", "zow2wav"}));
}

TEST(SharedLibrary, ConvertsThroughDynamicEntryPoints)
{
    void* lib = dlopen(PELMO_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto run = reinterpret_cast<int32_t (*)()>(dlsym(lib, "zorun"));
    auto start = reinterpret_cast<void (*)(const char*)>(dlsym(lib, "zow2wav"));
    auto stop = reinterpret_cast<void (*)()>(dlsym(lib, "zostop"));
    ASSERT_TRUE(run && start && stop);
    EXPECT_EQ(run(), 0);
    // Stopping is exercised while run() reports 0, before any conversion has been started.
    stop();

    TempDir dir;
    WriteFile(dir / "a.txt", "cdefgab");
    WriteFile(dir / "b.txt", "cdefgab");
    Convert(dir / "a.txt");  // the linked-in copy of the library
    start((dir / "b.txt").c_str());
    // Polls about once a millisecond for up to 60000 tries, at least a minute; the check after the
    // loop tells completion from running out of tries.
    for (int i = 0; i < 60000 && run() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(ReadFile(dir / "a.wav"), ReadFile(dir / "b.wav"));
    // Two empty results would also compare equal, so the output must be longer than a bare 44-byte
    // WAV header.
    EXPECT_GT(ReadFile(dir / "b.wav").size(), 44u);
}

}  // namespace
