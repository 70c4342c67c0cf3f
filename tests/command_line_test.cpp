// The words of a Windows command line, read where the system gives the line
// as one text (the rules are plain text work, tested here too).
#include <gtest/gtest.h>

#include "tests/command_line_cases.h"
#include "platform/process.h"

namespace {

TEST(CommandLine, WordsAfterTheProgram)
{
    for (const auto& c : commandlinecases::kCases)
        EXPECT_EQ(platform::UnquotedArguments(c.line, commandlinecases::kProgram), c.words) << c.line;
}

}  // namespace
