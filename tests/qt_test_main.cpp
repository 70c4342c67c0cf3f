// The main of the test programs that need a Qt application: the tests' own
// environment with Qt's offscreen platform, so that no display is needed.
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/test_environment.h"

int main(int argc, char** argv)
{
    testutil::UseTestEnvironment(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
