// The main of the test programs without windows: the tests' own environment
// first, then the tests.
#include <gtest/gtest.h>

#include "tests/test_environment.h"

int main(int argc, char** argv)
{
    testutil::UseTestEnvironment(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
