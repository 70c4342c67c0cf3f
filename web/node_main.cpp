// pelmo under Node: the converter's command line, without sound or window,
// on the files of the machine it runs on: the same files, reports and exit
// status as the desktop program's.
#include <cstdio>
#include <string>
#include <vector>

#include "converter/core/cli.h"
#include "converter/core/messages.h"

int main(int argc, char** argv)
{
    converter::SetUpLanguage();
    converter::Session session;
    session.say = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    session.complain = [](const std::string& line) { std::fprintf(stderr, "pelmo: %s\n", line.c_str()); };
    session.output = [](const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); };
    auto printHelp = [](const std::string& text, bool error) { std::fputs(text.c_str(), error ? stderr : stdout); };
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = converter::Run(args, session, printHelp);
    std::fflush(stdout);
    return status == converter::kExitStopped ? 130 : status;
}
