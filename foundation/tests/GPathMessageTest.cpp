// Path names in exception contexts and in localisable messages.

#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GLngString.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GPathName.h"
#include "foundation/text/GEncoding.h"
#include "support/FoundationTest.h"
#include "support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using string_test::Utf8;

// Returns the message with its context in front, separated by ": ", or the bare message when no
// context is active.
std::string WithContext(const GException& e)
{
    return Utf8(e.GetMessageWithContextText());
}

class GPathMessageTest : public FoundationTest
{
};
} // namespace

// The innermost scope wins: with both active the prefix is "/b" alone, not "/a: /b". Leaving a
// scope brings the outer one back.
TEST_F(GPathMessageTest, PathContexts)
{
    GPathName a("/a");
    GPathName b("/b");
    {
        // The scope refers to the path instead of copying it, as the change to "/changed" below
        // shows, so the path must outlive the scope.
        GExceptionContextScope outer(a);
        {
            GExceptionContextScope inner(b);
            EXPECT_EQ(WithContext(GSimpleException(40012)), "/b: File is locked");
        }
        EXPECT_EQ(WithContext(GSimpleException(40012)), "/a: File is locked");
        a = GPathName("/changed"); // read when the exception is made
        EXPECT_EQ(WithContext(GSimpleException(40012)), "/changed: File is locked");
    }
    EXPECT_EQ(WithContext(GSimpleException(40012)), "File is locked");

    GPathName from("/a");
    GPathName to("/b");
    {
        // The two paths fill %1 and %2 of message 40075, and the resolved text becomes the prefix.
        GExceptionContextScope moving(40075, from, to);
        EXPECT_EQ(WithContext(GSimpleException(40012)), "Moving /a to /b: File is locked");
    }
    GPathName empty;
    // An empty path adds no context at all, so no stray ": " appears.
    GExceptionContextScope none(empty);
    EXPECT_TRUE(GSimpleException(40012).GetContextMessage().IsEmpty());
}

// Paths have their own tag p with a length, so the space in "/z w" does not end the argument.
TEST_F(GPathMessageTest, PathArguments)
{
    GLngString message(40076);
    message.AddArgument(GPathName("/x/y"));
    message.AddArgument(GPathName("/z w"));
    GString form;
    message.ToText(form);
    EXPECT_EQ(Utf8(form), "s 40076 2 p 4 /x/y p 4 /z w");
    EXPECT_EQ(Utf8(message.GetText()), "Copying /x/y to /z w");
    std::unique_ptr<GLngString> back = GLngString::FromText(form);
    EXPECT_TRUE(*back == message);
    EXPECT_EQ(back->Hash(), message.Hash());

    // A path is normalised when it is read.
    std::unique_ptr<GLngString> read = GLngString::FromText(GString("s 40076 2 p 9 /a/../b/. p 2 /c"));
    // The length 9 counts the text as written, "/a/../b/."; normalising it afterwards leaves "/b".
    GLngString expected(40076);
    expected.AddArgument(GPathName("/b"));
    expected.AddArgument(GPathName("/c"));
    EXPECT_TRUE(*read == expected);
    GLngString asText(40076);
    asText.AddArgument(GString("/b"));
    asText.AddArgument(GString("/c"));
    EXPECT_FALSE(*read == asText); // same text, other kind
}
