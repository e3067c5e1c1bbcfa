#include "foundation/core/GUnits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/BuiltInEncodings.h"

// The units keep the current unit through a store that a higher layer
// installs; this program installs its own and never starts the preferences.
namespace
{
class RecordingStore : public GUnits::Store
{
public:
    explicit RecordingStore(int32_t inStored) : mStored(inStored) {}
    int32_t ReadUnit() override
    {
        ++mReads;
        return mStored;
    }
    void WriteUnit(const GString& inName) override
    {
        mWritten.push_back(ToStdString(inName, GUTF8Encoding::GetInstance()));
    }

    int32_t mStored;
    int mReads = 0;
    std::vector<std::string> mWritten;
};

class UnitsChanged : public GReceiver<GEmptyMessage>
{
public:
    void Receive(int32_t inSignalID, const GEmptyMessage&) override { mSignals.push_back(inSignalID); }
    std::vector<int32_t> mSignals;
};
} // namespace

TEST(GUnitsStoreTest, TheUnitIsReadFromTheStoreOnceAndWrittenBackOnChange)
{
    encoding_test::InstallBuiltInEncodings();
    // No store yet: points, and nothing is remembered.
    EXPECT_EQ(GUnits::GetUnit(), 0);

    // A stored index that names no unit gives points (in a child: the unit
    // is read only once per process).
    EXPECT_EXIT(
        {
            RecordingStore bad(9);
            GUnits::SetStore(&bad);
            std::exit(GUnits::GetUnit() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    RecordingStore store(3);
    GUnits::SetStore(&store);
    EXPECT_EQ(GUnits::GetUnit(), 3);
    EXPECT_EQ(GUnits::GetUnit(), 3);
    EXPECT_EQ(store.mReads, 1);

    UnitsChanged receiver;
    receiver.Listen(105);
    GUnits::SetUnit(5);
    EXPECT_EQ(GUnits::GetUnit(), 5);
    EXPECT_EQ(store.mWritten, std::vector<std::string>{"m"});
    EXPECT_EQ(receiver.mSignals, std::vector<int32_t>{105});
    receiver.StopListening(105);

    GUnits::SetStore(nullptr);
    encoding_test::RemoveBuiltInEncodings();
}
