#include "qtui/text/QtMessageWrap.h"

#include <gtest/gtest.h>

TEST(QtMessageWrap, BreakCharacters)
{
    EXPECT_TRUE(IsBreakCharacter(u'/'));
    EXPECT_TRUE(IsBreakCharacter(u'\\'));
    EXPECT_TRUE(IsBreakCharacter(u','));
    EXPECT_FALSE(IsBreakCharacter(u'a'));
    EXPECT_FALSE(IsBreakCharacter(u' '));
}
