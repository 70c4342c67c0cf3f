// The tests run in the environment their program sets at its start, whatever
// the caller's display, locale or language: read back here and in a program
// a test starts.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/test_environment.h"

namespace {

std::string ChildEnvironment()
{
    std::string out;
    FILE* child = ::popen("env", "r");
    if (!child) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) out.append(buffer, n);
    ::pclose(child);
    return "\n" + out;
}

}  // namespace

TEST(TestEnvironment, ReachesTheTestsAndTheProgramsTheyStart)
{
    const std::string child = ChildEnvironment();
    for (const auto& [name, value] : testutil::TestEnvironment(false)) {
        const char* here = std::getenv(name.c_str());
        ASSERT_NE(here, nullptr) << name;
        EXPECT_EQ(here, value) << name;
        EXPECT_NE(child.find("\n" + name + "=" + value + "\n"), std::string::npos) << name << child;
    }
    // The locale the environment names is the one a program takes up.
    const char* messages = std::setlocale(LC_MESSAGES, "");
    ASSERT_NE(messages, nullptr);
    EXPECT_STREQ(messages, "C");
    std::setlocale(LC_ALL, "C");
}
