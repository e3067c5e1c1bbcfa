// Measurement units: the current unit from the preferences, changing it, and
// measures as text.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/core/GUnits.h"
#include "foundation/prefs/GPrefMemoryModule.h"
#include "foundation/prefs/GPreferences.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GUTF8Encoding.h"
#include "foundation/text/GStdStringBridge.h"
#include "support/FilesTestSupport.h"

namespace
{
// Units texts come back as the foundation's own string type; converting them to UTF-8 lets the
// tests compare them with plain literals.
std::string Text(const GString& text)
{
    return ToStdString(text, GUTF8Encoding::GetInstance());
}

// Keeps the signal numbers in the order they arrive. The message itself carries nothing, so the
// number and the count are what a test can check.
class UnitsChanged : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t inSignalID, const GEmptyMessage&) override { mSignals.push_back(inSignalID); }
    std::vector<int32_t> mSignals;
};

// The user preferences in memory; the modules go with the foundation.
class GUnitsTest : public ::testing::Test
{
protected:
    // The body runs after both members below are built, so the foundation is up and mUser exists
    // when the module is added under -3.
    GUnitsTest() { GPreferences::AddModule(-3, mUser, true); }

    // Declared before mUser because members are built in this order: the foundation starts first,
    // then the module is made.
    GBasicFramework mFoundation;
    GPrefModule* mUser = new GPrefMemoryModule;
};
} // namespace

// The unit is read once per process, so each case reads it in a child of
// its own.
TEST_F(GUnitsTest, CurrentUnitComesFromThePreferences)
{
    struct Case
    {
        const char* name;
        // Key and value pairs, put into the "General" section in this order before the unit is
        // first read.
        std::vector<std::pair<const char*, const char*>> entries;
        int expected;
    };
    // UnitV3 is looked at before Unit, and its presence decides: "in" beside "mm" gives 2, and the
    // unknown "Inch" gives 0 instead of falling back to 4. An unknown name or an index outside 0
    // to 6 ends as points.
    const std::vector<Case> cases = {
        {"nothing stored", {}, 0},
        {"unit name", {{"UnitV3", "cm"}}, 3},
        {"unknown name", {{"UnitV3", "inch"}}, 0},
        {"older key", {{"Unit", "mm"}}, 4},
        {"newer key first", {{"UnitV3", "in"}, {"Unit", "mm"}}, 2},
        {"unknown newer name wins over the older key", {{"UnitV3", "Inch"}, {"Unit", "mm"}}, 0},
        {"numeric key", {{"2", "6"}}, 6},
        {"numeric key out of range", {{"2", "99"}}, 0},
        {"negative numeric key", {{"2", "-1"}}, 0},
    };
    for (const Case& c : cases)
    {
        // What a child stores stays in that child. Otherwise the "ft" written under UnitV3 by the
        // first row would win over the "mm" of the older key row and give 6 instead of 4.
        const int unit = files_test::RunInChild(
            [&]()
            {
                for (const auto& entry : c.entries)
                    mUser->Set(GBuffer("General"), GBuffer(entry.first), GString(entry.second));
                const int first = GUnits::GetUnit();
                // Cached: a later change of the preference is not seen.
                mUser->Set(GBuffer("General"), GBuffer("UnitV3"), GString("ft"));
                // 100 lies outside the unit indexes 0 to 6, so a unit that changed between the two
                // reads cannot be taken for an expected result.
                return GUnits::GetUnit() == first ? first : 100;
            });
        EXPECT_EQ(unit, c.expected) << c.name;
    }
}

TEST_F(GUnitsTest, WithoutPreferencesMeasuresAreInPoints)
{
    const int result = files_test::RunInChild(
        []()
        {
            // The module has to go before the first call that needs the unit, because the value
            // read then stays for the rest of the process.
            GPreferences::RemoveModule(-3);
            return Text(GUnits::FormatWithUnit(0, 12.0)) == "12 pt" && Text(GUnits::GetUnitName()) == "pt"
                       ? 0
                       : 1;
        });
    EXPECT_EQ(result, 0);
}

TEST_F(GUnitsTest, SetUnitStoresTheNameAndFiresSignal105)
{
    UnitsChanged receiver;
    // Listening starts before the change, so the signal sent by SetUnit is caught.
    receiver.Listen(105);
    GUnits::SetUnit(3);
    EXPECT_EQ(Text(mUser->Get(GBuffer("General"), GBuffer("UnitV3"))), "cm");
    EXPECT_EQ(receiver.mSignals, std::vector<int32_t>{105});
    EXPECT_EQ(GUnits::GetUnit(), 3);
    // One centimetre is 72 / 2.54, about 28.35 points. Dividing back gives 1, written without
    // trailing zeros.
    EXPECT_EQ(Text(GUnits::FormatWithUnit(0, 72.0 / 2.54)), "1 cm");

    // An index that names no unit changes nothing.
    GUnits::SetUnit(7);
    // 7 is the first index past feet and -1 the first below points, so both ends of the range are
    // tried.
    GUnits::SetUnit(-1);
    EXPECT_EQ(GUnits::GetUnit(), 3);
    // Still the one signal from SetUnit(3): a refused index sends none.
    EXPECT_EQ(receiver.mSignals.size(), 1u);
    EXPECT_EQ(Text(mUser->Get(GBuffer("General"), GBuffer("UnitV3"))), "cm");

    // In a shared section the name goes to the shared module.
    GPrefModule* shared = new GPrefMemoryModule;
    GPreferences::AddModule(-2, shared, true);
    // This entry in the user module marks the "General" section as shared. From here on SetUnit
    // writes its name to the module at -2, while the user's own entry keeps the earlier "cm".
    mUser->Set(GBuffer("PrefSharing"), GBuffer("General"), GString("true"));
    GUnits::SetUnit(4);
    EXPECT_EQ(Text(shared->Get(GBuffer("General"), GBuffer("UnitV3"))), "mm");
    EXPECT_EQ(Text(mUser->Get(GBuffer("General"), GBuffer("UnitV3"))), "cm");
    // The receiver is a local object, so it stops listening before it goes out of scope.
    receiver.StopListening(105);
}

TEST_F(GUnitsTest, MeasuresInEachUnit)
{
    struct Case
    {
        int unit;
        // Decimals asked for by the caller; the unit adds its own extra ones before rounding.
        int decimals;
        double points;
        const char* withUnit;
    };
    // With 0 decimals asked for, 10 points are 10 / 72 = 0.139 inch and show as 0.1, 72 points are
    // 0.0254 m and show as 0.025, and 72 / 864 = 0.083 foot shows as 0.08. Millimetres add no
    // decimals, so 25.4 becomes 25 until one is asked for.
    const Case cases[] = {
        {0, 0, 12.0, "12 pt"},  {0, 2, 12.345, "12.35 pt"},  {0, 0, 0.4, "0 pt"},
        {1, 0, 18.0, "1.5 p"},  {2, 0, 72.0, "1 in"},        {2, 0, 36.0, "0.5 in"},
        {2, 0, 10.0, "0.1 in"}, {3, 0, 72.0 / 2.54, "1 cm"}, {3, 1, 72.0, "2.54 cm"},
        {4, 0, 72.0, "25 mm"},  {4, 1, 72.0, "25.4 mm"},     {5, 0, 72.0, "0.025 m"},
        {6, 0, 864.0, "1 ft"},  {6, 0, 72.0, "0.08 ft"},
    };
    for (const Case& c : cases)
    {
        GUnits::SetUnit(c.unit);
        EXPECT_EQ(Text(GUnits::FormatWithUnit(c.decimals, c.points)), c.withUnit)
            << c.unit << " " << c.points;
        const std::string number = c.withUnit;
        // FormatNumber must give the same digits without the unit, so the expected text is cut at
        // the blank: "1.5 p" becomes "1.5".
        EXPECT_EQ(Text(GUnits::FormatNumber(c.decimals, c.points)), number.substr(0, number.find(' ')));
    }

    GUnits::SetUnit(0);
    GString text;
    // The text puts the third argument before the second: 0, 10, 20, 30 is written as 0, 20, 10,
    // 30. The last argument is the number of decimals.
    GUnits::FormatRect(text, 0, 10, 20, 30, 0);
    EXPECT_EQ(Text(text), "(0, 20, 10, 30) pt");
    GUnits::FormatPoint(text, 1.5, -2, 1);
    EXPECT_EQ(Text(text), "(1.5, -2) pt");
    GUnits::SetUnit(2);
    GUnits::FormatRect(text, 0, 36, 72, 144, 0);
    // Divided by 72 the arguments are 0, 0.5, 1 and 2, and the middle two change places in the
    // text.
    EXPECT_EQ(Text(text), "(0, 1, 0.5, 2) in");
    EXPECT_EQ(GUnits::GetExtraDecimals(), 1);
    EXPECT_EQ(GUnits::GetPointsPerUnit(), 72.0);

    // Values given in a unit, as points.
    EXPECT_EQ(Text(GUnits::FormatPoints(2, 1.0)), "72");
    // The unit is the argument, not the current one, which is still inches. 72 / 2.54 is written
    // with six decimals, while whole results such as 2 * 864 = 1728 carry none.
    EXPECT_EQ(Text(GUnits::FormatPoints(3, 1.0)), "28.346457");
    EXPECT_EQ(Text(GUnits::FormatPoints(0, 0.25)), "0.25");
    EXPECT_EQ(Text(GUnits::FormatPoints(6, 2.0)), "1728");
}

TEST_F(GUnitsTest, NamesPositionsAndBuiltInTexts)
{
    struct Case
    {
        const char* name;
        bool known;
        int index;
    };
    // A name has to match exactly: other case, a leading blank or extra letters make it unknown.
    const Case cases[] = {
        {"pt", true, 0},  {"p", true, 1}, {"in", true, 2},   {"cm", true, 3},
        {"mm", true, 4},  {"m", true, 5}, {"ft", true, 6},   {"inch", false, 0},
        {"CM", false, 0}, {"", false, 0}, {" cm", false, 0}, {"pts", false, 0},
    };
    for (const Case& c : cases)
    {
        int32_t index = -7;
        EXPECT_EQ(GUnits::ParseUnitName(GString(c.name), index), c.known) << c.name;
        // For an unknown name the two-argument form is judged by its false result alone. The
        // one-argument form below has no such result and gives 0, the same as for "pt".
        if (c.known)
        {
            EXPECT_EQ(index, c.index) << c.name;
        }
        EXPECT_EQ(GUnits::ParseUnitName(GString(c.name)), c.index) << c.name;
        EXPECT_EQ(GUnits::ParseUnitName(GString::FromUTF8(c.name)), c.index) << c.name;
    }
    std::vector<int> order;
    for (int position = 0; position < GUnits::kUnitCount; ++position)
        order.push_back(GUnits::UnitIndexAtPosition(position));
    // Positions order the units for display, apart from their stored indexes: position 3 is feet
    // (6), followed by millimetres, centimetres and metres.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 6, 4, 3, 5}));
    EXPECT_EQ(Text(GUnits::GetUnitName(5)), "m");
    EXPECT_EQ(GUnits::GetPointsPerUnit(4), 72.0 / 25.4);

    struct Entry
    {
        int id;
        const char* text;
    };
    // The ids are a base plus the unit index: 1300 for plural names, 1400 for singular ones and
    // 1500 for short ones. Feet, index 6, are therefore 1306, 1406 and 1506. Offset 25 holds the
    // resolution texts.
    const Entry entries[] = {
        {1300, "Points"},
        {1303, "Centimeters"},
        {1306, "Feet"},
        {1325, "Pixels per inch"},
        {1400, "Point"},
        {1406, "Foot"},
        {1425, "Pixel per inch"},
        {1500, "pt"},
        {1501, "p"},
        {1506, "ft"},
        {1525, "ppi"},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(Text(GStringManager::GetString(e.id)), e.text) << e.id;
    // One past the last unit index: an id without a text gives an empty string.
    EXPECT_TRUE(GStringManager::GetString(1307).IsEmpty());
}
