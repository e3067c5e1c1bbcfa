/*
 * Checks that the exception kinds report their message IDs, can be caught as GException, and keep
 * ID and text when copied or assigned. Where no ID is passed, the type supplies a fixed one, such
 * as 2450 for a plain GException.
 */
#include "foundation/errors/GAbortException.h"
#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GMemoryException.h"
#include "foundation/errors/GSimpleException.h"

#include <gtest/gtest.h>

#include <new>

TEST(GException, MessageIDsOfEachKind)
{
    EXPECT_EQ(GException().GetMessageID(), 2450);
    EXPECT_EQ(GException(40010).GetMessageID(), 40010);
    EXPECT_EQ(GSimpleException(40012).GetMessageID(), 40012);
    EXPECT_EQ(GCustomException(40074, "No such file or directory").GetMessageID(), 40074);
    EXPECT_EQ(GMemoryException().GetMessageID(), 2451);
    EXPECT_EQ(GAbortException().GetMessageID(), 2459);
}

TEST(GException, SubclassesAreCaughtAsTheBase)
{
    // Runs the callable and returns the ID seen through the base class, so the handler does not
    // know which kind was thrown. An exception of an unrelated type would leave the lambda.
    auto idOf = [](auto&& thrower)
    {
        try
        {
            thrower();
        }
        catch (const GException& e)
        {
            return e.GetMessageID();
        }
        // Stands for "nothing was thrown"; none of the expected IDs is negative.
        return -1;
    };
    EXPECT_EQ(idOf([] { throw GSimpleException(40068); }), 40068);
    EXPECT_EQ(idOf([] { throw GCustomException(40275, "x"); }), 40275);
    EXPECT_EQ(idOf([] { throw GMemoryException(); }), 2451);
    EXPECT_EQ(idOf([] { throw GAbortException(); }), 2459);
}

TEST(GException, MemoryExceptionIsAlsoStandardOutOfMemory)
{
    try
    {
        throw GMemoryException();
    }
    catch (const std::bad_alloc& e)
    {
        // The cast goes sideways from one base to the other, and succeeds only if the object
        // really derives from both.
        EXPECT_NE(dynamic_cast<const GException*>(&e), nullptr);
        return;
    }
    FAIL();
}

TEST(GException, CopyAndAssignKeepIDAndText)
{
    GSimpleException simple(40003);
    GException copy(simple);
    EXPECT_EQ(copy.GetMessageID(), 40003);
    GException assigned(40001);
    assigned = simple;
    EXPECT_EQ(assigned.GetMessageID(), 40003);
    GException& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetMessageID(), 40003);

    GCustomException custom(40074, "No such file or directory");
    GCustomException customCopy(custom);
    EXPECT_EQ(customCopy.GetText(), "No such file or directory");
    EXPECT_EQ(customCopy.GetMessageID(), 40074);
    // Starts with another ID and text, so the checks fail if the assignment carries over just one
    // of them.
    GCustomException other(40275, "other");
    other = custom;
    EXPECT_EQ(other.GetText(), "No such file or directory");
    EXPECT_EQ(other.GetMessageID(), 40074);
    GCustomException& customSelf = other;
    other = customSelf;
    EXPECT_EQ(other.GetText(), "No such file or directory");
}
