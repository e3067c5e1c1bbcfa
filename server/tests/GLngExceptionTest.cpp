/*
 * Checks how an exception built from a message number and an argument produces its text. The suite
 * registers one string row, the exception looks it up by its number and puts the argument in place
 * of %1, and an open context scope adds a prefix.
 */
#include "server/core/GLngException.h"

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/errors/GStringTableEntry.h"
#include "foundation/tests/support/FoundationTest.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kUserExistsID = 5206001;

class GLngExceptionTest : public FoundationTest
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the base class's one of the same name, so the base setup has to be
        // called here, before strings are added.
        FoundationTest::SetUpTestSuite();
        static const GStringTableEntry kRows[] = {
            {kUserExistsID, "Could not add user %1. User already exists."}};
        GStringManager::AddBuiltInStrings(GBuffer("enUS"), "WinAnsiEncoding", kRows, 1, false);
    }
};

TEST_F(GLngExceptionTest, ResolvesWithItsArgument)
{
    const GLngException exception(kUserExistsID, GString("jsmith"));
    EXPECT_EQ(exception.GetMessageText(), GString("Could not add user jsmith. User already exists."));
    EXPECT_EQ(exception.GetMessageID(), kUserExistsID);
}

TEST_F(GLngExceptionTest, CaughtAsAGExceptionItKeepsItsIDAndWholeMessage)
{
    try
    {
        throw GLngException(kUserExistsID, GString("jsmith"));
    }
    catch (const GException& exception)
    {
        EXPECT_EQ(exception.GetMessageID(), kUserExistsID);
        EXPECT_EQ(exception.GetMessageText(), GString("Could not add user jsmith. User already exists."));
        EXPECT_EQ(exception.GetMessageWithContextText(), exception.GetMessageText()) << "no context was open";
    }
}

TEST_F(GLngExceptionTest, InAContextTheContextComesFirst)
{
    const GString context("Adding a user");
    try
    {
        // The scope is closed by the time the handler runs, so the prefix has to be held by the
        // exception itself. The context string is declared outside the try block and outlives the
        // scope.
        GExceptionContextScope scope(context);
        throw GLngException(kUserExistsID, GString("jsmith"));
    }
    catch (const GException& exception)
    {
        EXPECT_EQ(exception.GetMessageWithContextText(),
                  GString("Adding a user: Could not add user jsmith. User already exists."));
    }
}
} // namespace
