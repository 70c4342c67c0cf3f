// The I/O error's kinds: the shared table of messages, failures the system
// reports, and the kinds shared code raises where the system says nothing.
#include <gtest/gtest.h>

#include <vector>

#include "tests/io_error_cases.h"
#include "platform/io.h"
#include "tests/test_util.h"

namespace {

using platform::ErrorKind;
using testutil::TempDir;

TEST(IoErrorKinds, EachKindGivesTheSystemsReason)
{
    EXPECT_EQ(errorcases::MessageFaults(), std::vector<std::string>{});
}

TEST(IoErrorKinds, FailuresTheSystemReportsComeWithTheirKind)
{
    TempDir dir;
    EXPECT_EQ(errorcases::ProvokedFaults(dir / ""), std::vector<std::string>{});
    // A device with no room left.
    platform::BinaryFile full;
    full.OpenUpdate("/dev/full");
    try {
        full.Write("x", 1);
        ADD_FAILURE() << "a write to /dev/full succeeded";
    } catch (const platform::EInOutError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::DiskFull);
        EXPECT_STREQ(e.what(), "cannot write \"/dev/full\": No space left on device");
    }
}

TEST(IoErrorKinds, AnyOtherCodeKeepsTheSystemsText)
{
    const platform::EInOutError e(EISDIR, "d", "cannot open");
    EXPECT_EQ(e.Kind(), ErrorKind::Other);
    EXPECT_EQ(e.Reason(), "Is a directory");
}

}  // namespace
