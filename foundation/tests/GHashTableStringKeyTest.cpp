// Text keys: equal texts are one key whatever their encodings.

#include "foundation/core/GHashTable.h"
#include "foundation/text/GString.h"
#include "support/TextTestSupport.h"

#include <gtest/gtest.h>

TEST(GHashTableStringKeys, EqualTextsInDifferentEncodingsAreOneKey)
{
    GHashTable<GString, int> t;
    t.Set(GString::FromUTF8("Preferences"), 1);
    // The same text in another encoding must hash and compare as equal, so this replaces the value
    // 1 and adds no second key.
    t.Set(GString("Preferences"), 2);
    EXPECT_EQ(1, t.GetCount());
    ASSERT_NE(nullptr, t.FindValue(GString::FromUTF8("Preferences")));
    EXPECT_EQ(2, *t.FindValue(GString::FromUTF8("Preferences")));

    t.Set(GString::FromUTF8("Grüße"), 3);
    // 0xFC is ü and 0xDF is ß, and the final 0 ends the text.
    const unsigned short units[] = {'G', 'r', 0xFC, 0xDF, 'e', 0};
    ASSERT_NE(nullptr, t.FindValue(GString(units)));
    EXPECT_EQ(3, *t.FindValue(GString(units)));
    // Letters are not simplified for the lookup, so "Grusse" is a different key.
    EXPECT_EQ(nullptr, t.FindValue(GString("Grusse")));
    EXPECT_TRUE(t.Remove(GString(units)));
    EXPECT_EQ(1, t.GetCount());
}
