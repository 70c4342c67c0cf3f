// Replays fuzz inputs without the fuzzer: every file named on the command
// line, or found in a folder named there, goes through the target once.  A
// fault in the target ends the program (the target aborts, or a sanitizer
// does); a path that names nothing, or a file that cannot be read, counts as a
// failure, so that a mistyped corpus never passes as an empty one.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The inputs a command-line word names; false when it names nothing readable.
bool CollectInputs(const char* word, std::vector<fs::path>& inputs)
{
    std::error_code ec;
    const auto status = fs::status(word, ec);
    if (fs::is_regular_file(status)) {
        inputs.emplace_back(word);
        return true;
    }
    if (!fs::is_directory(status)) return false;
    for (fs::directory_iterator it(word, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().filename().string()[0] != '.') inputs.push_back(it->path());
    return !ec;
}

bool ReadAll(const fs::path& p, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> inputs;
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (!CollectInputs(argv[i], inputs)) {
            std::fprintf(stderr, "no input file or folder: %s\n", argv[i]);
            ++failed;
        }
    }
    int passed = 0;
    for (const auto& p : inputs) {
        std::vector<std::uint8_t> bytes;
        if (!ReadAll(p, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", p.string().c_str());
            ++failed;
            continue;
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++passed;
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
