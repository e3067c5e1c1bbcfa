/*
 * Checks that the exception keeps the error number it is given, takes its text from the system and
 * reports message ID 40074 whatever the number.
 */
#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "foundation/platform/unix/PUNIXSystemException.h"

TEST(PUNIXSystemException, CarriesNumberTextAndMessageID)
{
    const struct
    {
        int error;
        const char* text;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {ELOOP, "Too many levels of symbolic links"},
    };
    for (const auto& c : cases)
    {
        const PUNIXSystemException e(c.error);
        EXPECT_EQ(e.GetMessageID(), 40074);
        EXPECT_EQ(e.GetErrorNumber(), c.error);
        EXPECT_EQ(e.GetText(), c.text) << c.error;
    }
}

TEST(PUNIXSystemException, UnknownNumberLeavesTextEmptyAndErrnoAlone)
{
    // Looking up the text of an unknown number can itself set errno. A value set just before shows
    // that the constructor preserves it for code that reads errno afterwards.
    errno = EINTR;
    const PUNIXSystemException e(987654);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(e.GetMessageID(), 40074);
    EXPECT_EQ(e.GetErrorNumber(), 987654);
    EXPECT_TRUE(e.GetText().empty());
}

TEST(PUNIXSystemException, CopiesAndIsCaughtAsCustomException)
{
    try
    {
        throw PUNIXSystemException(ENOSPC);
    }
    catch (const GCustomException& e)
    {
        EXPECT_EQ(e.GetMessageID(), 40074);
        EXPECT_EQ(e.GetText(), std::strerror(ENOSPC));
        const PUNIXSystemException* unix = dynamic_cast<const PUNIXSystemException*>(&e);
        ASSERT_NE(unix, nullptr);
        const PUNIXSystemException copy(*unix);
        EXPECT_EQ(copy.GetErrorNumber(), ENOSPC);
    }
}
