/*
 * Checks how an exception picks up the context it was made in, such as the path being worked on,
 * and how that context joins its message. A GExceptionContextScope pushes its context on a stack
 * kept per thread and pops it when it is destroyed. An exception captures the innermost context
 * while it is constructed, so it can still report it after the scope has ended. The message comes
 * out as context, colon and failure text. Texts given by ID are looked up in the string tables of
 * GStringManager for the current language, which the last two tests cover.
 */
#include "foundation/errors/GAbortException.h"
#include "foundation/errors/GCustomException.h"
#include "foundation/errors/GException.h"
#include "foundation/errors/GExceptionContextRegistry.h"
#include "foundation/errors/GExceptionContextScope.h"
#include "foundation/errors/GMemoryException.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/files/GPathName.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GEncoding.h"
#include "support/FoundationTest.h"
#include "support/StringTestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using string_test::Utf8;

// Takes a reference to the base so that no copy is made: copying an exception captures the context
// anew and could change the answer.
std::string ContextOf(const GException& e)
{
    return Utf8(e.GetContextMessage().GetText());
}

class GExceptionContextTest : public FoundationTest
{
};
} // namespace

TEST_F(GExceptionContextTest, InnermostScopeIsCaptured)
{
    // The strings stand before the scopes because a scope refers to its text and reads it later,
    // when an exception is made.
    GString a("/a");
    GString b("/b");
    {
        GExceptionContextScope outer(a);
        {
            GExceptionContextScope inner(b);
            EXPECT_EQ(GExceptionContextRegistry::GetDepth(), 2);
            EXPECT_EQ(ContextOf(GSimpleException(40012)), "/b");
        }
        EXPECT_EQ(ContextOf(GSimpleException(40012)), "/a");
    }
    EXPECT_EQ(GExceptionContextRegistry::GetDepth(), 0);
    // With no scope open the message with context equals the plain one, without a leading colon.
    GSimpleException outside(40012);
    EXPECT_TRUE(outside.GetContextMessage().IsEmpty());
    EXPECT_TRUE(outside.GetMessageWithContext() == outside.GetMessage());
    EXPECT_EQ(Utf8(outside.GetMessageWithContextText()), "File is locked");
}

TEST_F(GExceptionContextTest, ScopeEndedByAnExceptionStillPops)
{
    GString outerText("outer");
    GString innerText("inner");
    GExceptionContextScope outer(outerText);
    try
    {
        GExceptionContextScope inner(innerText);
        throw GSimpleException(40003);
    }
    catch (const GException& e)
    {
        // Unwinding has destroyed the inner scope before the handler runs, so the depth is 1 while
        // the exception still says "inner". The catch by reference matters, since a copy made here
        // would take up "outer".
        EXPECT_EQ(ContextOf(e), "inner"); // made inside, carried out
        EXPECT_EQ(GExceptionContextRegistry::GetDepth(), 1);
        EXPECT_EQ(ContextOf(GSimpleException(40003)), "outer");
    }
}

// The two threads take turns through stage: 1 means that the other thread has its scope open, 2
// that this thread has made its check.
TEST_F(GExceptionContextTest, ContextsBelongToTheirThread)
{
    std::mutex lock;
    std::condition_variable changed;
    int stage = 0;
    std::thread other(
        [&]
        {
            GString text("held by the other thread");
            // Opened before stage becomes 1, and closed only after stage is 2, so it is open
            // during the whole check.
            GExceptionContextScope scope(text);
            std::unique_lock<std::mutex> guard(lock);
            stage = 1;
            changed.notify_all();
            // Waiting gives the mutex up, which lets the main thread in to check.
            changed.wait(guard, [&] { return stage == 2; });
        });
    {
        std::unique_lock<std::mutex> guard(lock);
        // The condition also covers a notification sent before this wait began: stage is then 1
        // already and the wait returns at once.
        changed.wait(guard, [&] { return stage == 1; });
        EXPECT_TRUE(GSimpleException(40003).GetContextMessage().IsEmpty());
        stage = 2;
        changed.notify_all();
    }
    // Stands outside the block because the other thread must take the mutex again to leave its
    // wait. Joining with the guard still held would never return.
    other.join();
}

TEST_F(GExceptionContextTest, MessagesWithContext)
{
    GString path("/x");
    GExceptionContextScope scope(path);
    GCustomException custom(40074, "No such file or directory");
    EXPECT_EQ(Utf8(custom.GetMessageWithContextText()), "/x: No such file or directory");
    EXPECT_EQ(Utf8(custom.GetMessageText()), "No such file or directory");
    EXPECT_EQ(custom.GetMessageID(), 40074);

    EXPECT_EQ(Utf8(GSimpleException(40012).GetMessageWithContextText()), "/x: File is locked");
    EXPECT_EQ(Utf8(GAbortException().GetMessageWithContextText()), "/x: Action has been canceled");

    // The referenced text is read when the exception is made.
    path = GString("/y");
    EXPECT_EQ(Utf8(GSimpleException(40012).GetMessageWithContextText()), "/y: File is locked");

    {
        // An ID without arguments leaves the placeholders %1 and %2 of its text as they are.
        GExceptionContextScope byID(40076);
        EXPECT_EQ(Utf8(GSimpleException(40001).GetMessageWithContextText()),
                  "Copying %1 to %2: Disk or volume full");
    }
    {
        GString empty;
        // The "/y" scope is still open around this one. The empty text hides it, because the
        // innermost scope counts even when it has nothing to say.
        GExceptionContextScope none(empty);
        GSimpleException e(40012);
        EXPECT_TRUE(e.GetContextMessage().IsEmpty()); // an empty text is no context
        EXPECT_EQ(Utf8(e.GetMessageWithContextText()), "File is locked");
    }

    // Made while "/y" is the current context, so the empty context is the type's own doing and not
    // a lack of scopes.
    GMemoryException memory;
    EXPECT_EQ(memory.GetMessageID(), 2451);
    EXPECT_TRUE(memory.GetContextMessage().IsEmpty()); // never captures
    EXPECT_EQ(Utf8(memory.GetMessageWithContextText()), "Out of memory");
}

TEST_F(GExceptionContextTest, CopiesCaptureAnew)
{
    GString text("inside");
    GSimpleException original(40012);
    {
        GExceptionContextScope scope(text);
        GSimpleException inside(40010);
        // The original was made without a scope and has no context, yet its copy has one: the ID
        // is copied, and the context is taken from the stack at the time of copying.
        GException copyInside(original);
        EXPECT_EQ(ContextOf(copyInside), "inside");
        EXPECT_EQ(copyInside.GetMessageID(), 40012);

        GException assigned(40001);
        assigned = inside;
        EXPECT_EQ(ContextOf(assigned), "inside");
        EXPECT_EQ(assigned.GetMessageID(), 40010);

        // Gives the scope a new text, so that a self-assignment that captured again would show
        // "changed".
        text = GString("changed");
        GException& self = assigned;
        assigned = self; // self-assignment changes nothing
        EXPECT_EQ(ContextOf(assigned), "inside");

        original = inside;
    }
    // The stack is empty by now, so the copy has no context, while its ID is the 40010 assigned
    // inside the scope.
    GException copyOutside(original);
    EXPECT_TRUE(copyOutside.GetContextMessage().IsEmpty());
    EXPECT_EQ(copyOutside.GetMessageID(), 40010);

    GCustomException custom(40275, "cocoa");
    GCustomException customCopy(custom);
    EXPECT_EQ(customCopy.GetText(), "cocoa");
    EXPECT_EQ(Utf8(customCopy.GetMessageText()), "cocoa");
}

TEST_F(GExceptionContextTest, PopOnAnEmptyStackDoesNothing)
{
    GExceptionContextRegistry::Pop();
    // An unmatched Pop leaves the depth at 0 instead of taking it to -1.
    EXPECT_EQ(GExceptionContextRegistry::GetDepth(), 0);
    EXPECT_TRUE(GExceptionContextRegistry::GetCurrentMessage().IsEmpty());
}

TEST_F(GExceptionContextTest, FoundationMessageTable)
{
    int found = 0;
    for (int id = 2450; id <= 40300; ++id)
    {
        if (!GStringManager::GetString(id).IsEmpty())
            ++found;
        // Skips the gap between the two ID ranges: the loop's own step turns 39999 into 40000. The
        // IDs looked at are 2450 to 2465 and 40000 to 40300, 16 + 301 = 317 in number, of which
        // 151 have a text.
        if (id == 2465)
            id = 39999;
    }
    // Adding or dropping a text in these ranges changes this count.
    EXPECT_EQ(found, 151);
    const struct
    {
        int id;
        const char* text;
    } samples[] = {
        {2450, "General Exception"},
        {2465, "A critical failure occurred in the JPEG library: %1"},
        {40075, "Moving %1 to %2"},
        {40091, "Internal error. Files are not locked. Please contact Velmora Support "
                "(https://support.quarlex.example/corvane)."},
        {40256, "System error, contact your System Administrator: \"Error creating thread\""},
        {40290, "Buffer too long"},
        {40300, "Invalid regular expression"},
    };
    for (const auto& s : samples)
        EXPECT_EQ(Utf8(GStringManager::GetString(s.id)), s.text) << s.id;
}

TEST_F(GExceptionContextTest, TextsWithContextsInTheCurrentLanguage)
{
    // A German table that knows the move context but none of the failures.
    static const GStringTableEntry kGerman[] = {{40075, "Verschiebe %1 nach %2"}};
    GStringManager::AddBuiltInStrings(GBuffer("deDE"), "WinAnsiEncoding", kGerman, 1, false);

    GPathName from("/a");
    GPathName to("/b");
    GString text("the text");
    enum Context
    {
        kNone,
        kText,
        kStringID,
        kPath,
        kTwoPaths
    };
    const struct
    {
        Context context;
        // True makes a GCustomException, which brings its own text and needs no table. False makes
        // a GSimpleException, whose text for 40012 has to be found in the language.
        bool custom;
        const char* language;
        const char* expected;
    } cases[] = {
        {kNone, false, "enUS", "File is locked"},
        {kText, false, "enUS", "the text: File is locked"},
        {kStringID, false, "enUS", "Disk or volume full: File is locked"},
        {kPath, false, "enUS", "/a: File is locked"},
        {kTwoPaths, false, "enUS", "Moving /a to /b: File is locked"},
        {kTwoPaths, true, "enUS", "Moving /a to /b: No such file or directory"},
        // Every ID has a German text: the whole message is German.
        {kTwoPaths, true, "deDE", "Verschiebe /a nach /b: No such file or directory"},
        // The failure has no German text: the whole message falls back to English.
        {kTwoPaths, false, "deDE", "Moving /a to /b: File is locked"},
        {kPath, false, "deDE", "/a: File is locked"},
        // A language without any table selects English.
        {kTwoPaths, false, "frFR", "Moving /a to /b: File is locked"},
    };
    for (const auto& c : cases)
    {
        // Held by pointer because the cases use different constructors, and because the scope must
        // stay open past the switch until the exception is made.
        std::unique_ptr<GExceptionContextScope> scope;
        switch (c.context)
        {
        case kNone:
            break;
        case kText:
            scope = std::make_unique<GExceptionContextScope>(text);
            break;
        case kStringID:
            // 40001 is the ID of a failure text; used as a context, it goes in front of the
            // message like any other.
            scope = std::make_unique<GExceptionContextScope>(40001);
            break;
        case kPath:
            scope = std::make_unique<GExceptionContextScope>(from);
            break;
        case kTwoPaths:
            // The paths fill %1 and %2 in order, so 40075 becomes "Moving /a to /b" or "Verschiebe
            // /a nach /b".
            scope = std::make_unique<GExceptionContextScope>(40075, from, to);
            break;
        }
        std::unique_ptr<GException> e;
        if (c.custom)
            e = std::make_unique<GCustomException>(40074, "No such file or directory");
        else
            e = std::make_unique<GSimpleException>(40012);
        // Ends the context before the message is read, so the exception has to carry what it
        // needs, including the two paths.
        scope.reset();

        // The language is set only after the exception was made, so the texts must be chosen on
        // reading. The scope ends with the round, which lets the check after the loop find "enUS"
        // again.
        GStringManager::LanguageScope language{GString(c.language)};
        EXPECT_EQ(Utf8(e->GetMessageWithContextText()), c.expected) << c.language << " " << c.expected;
        EXPECT_EQ(e->GetMessageID(), c.custom ? 40074 : 40012);
    }
    EXPECT_EQ(Utf8(GStringManager::GetCurrentLanguage()), "enUS");
}
