/*
 * Checks what starting and stopping the framework does to the process-wide message handler and
 * help listener. A start replaces only the default handler, and both cases set the handler back to
 * null at the end so that later tests find the default.
 */
#include "qtui/core/GQUIFramework.h"
#include "qtui/help/GQUIHelpHandler.h"
#include "qtui/messages/GQUIUserMessage.h"

#include "foundation/core/GUserMessage.h"

#include <gtest/gtest.h>

namespace
{
class OwnHandler : public GUserMessage
{
};
} // namespace

TEST(GQUIFrameworkHandlersTest, StartInstallsTheQtHandlerAndTheHelpListener)
{
    GUserMessage::SetInstance(nullptr);
    ASSERT_TRUE(GUserMessage::UsesDefaultHandler());
    GQUIFramework::Initialize();
    EXPECT_NE(GetHelpHandler(), nullptr);
    EXPECT_NE(dynamic_cast<GQUIUserMessage*>(GUserMessage::GetInstance()), nullptr);
    GQUIFramework::Initialize();
    // Starts are counted: after two of them the first stop leaves the listener alive and the
    // second deletes it.
    GQUIFramework::Terminate();
    EXPECT_NE(GetHelpHandler(), nullptr);
    GQUIFramework::Terminate();
    EXPECT_EQ(GetHelpHandler(), nullptr);
    // The handler stays until the program removes it.
    EXPECT_NE(dynamic_cast<GQUIUserMessage*>(GUserMessage::GetInstance()), nullptr);
    GUserMessage::SetInstance(nullptr);
}

TEST(GQUIFrameworkHandlersTest, HandlerOfTheProgramStays)
{
    OwnHandler* own = new OwnHandler;
    GUserMessage::SetInstance(own);
    GQUIFramework::Initialize();
    EXPECT_EQ(GUserMessage::GetInstance(), own);
    GQUIFramework::Terminate();
    GUserMessage::SetInstance(nullptr);
}
