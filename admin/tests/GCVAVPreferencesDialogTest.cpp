/*
 * Drives the preferences dialog against a scripted server and checks the values in both
 * directions. Constructing a dialog already reads the server's preferences into the timing pane,
 * so the script and its faults have to be set up beforehand. OK turns the pane's texts and ticks
 * back into a SetPreferences call, provided an earlier read succeeded. The tests judge the outcome
 * by the calls the server recorded, the messages shown and the state of the dialog.
 */
#include "AdminToolFixture.h"

#include "admin/tools/GCVATLanguageTool.h"
#include "admin/views/GCVAVPreferencesDialog.h"

#include "qtui/text/QtTextConversions.h"
#include "qtui/widgets/GQUICustomCheckableWidget.h"

#include "foundation/prefs/GStringManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

#include <initializer_list>
#include <string>
#include <vector>

namespace
{
class GCVAVPreferencesDialogTest : public StandInToolTest
{
protected:
    void SetUp() override
    {
        StandInToolTest::SetUp();
        // A reference, so the assignments change the script that the server answers from. The
        // intervals differ, 12 and 5, so that swapped fields would show up.
        GCVAServiceSoap::Preferences& preferences = mServer.GetScript().mPreferences;
        preferences.mCleanConnections = true;
        preferences.mCleanConnectionInterval = 12;
        preferences.mWatchDatabases = true;
        preferences.mWatchDatabasesInterval = 5;
    }

    void Ok(GCVAVPreferencesDialog& dialog) { dialog.GetButtons()->button(QDialogButtonBox::Ok)->click(); }

    // Keeps the calls that begin with the prefix, in the order they were made. rfind with position
    // 0 can match only at the start, so "SetPreferences" finds "SetPreferences(true,5,false,24)"
    // but not a call that merely contains the word later.
    std::vector<std::string> CallsOf(const std::string& prefix)
    {
        std::vector<std::string> calls;
        for (const std::string& call : mServer.GetCalls())
            if (call.rfind(prefix, 0) == 0)
                calls.push_back(call);
        return calls;
    }
};

GTable<GString> Codes(std::initializer_list<const char*> codes)
{
    GTable<GString> table;
    for (const char* code : codes)
        table.Append(GString(code));
    return table;
}
} // namespace

TEST(GCVAVPrefsLanguagesPaneTest, JapaneseAndChineseComeLast)
{
    struct Case
    {
        GTable<GString> mIn;
        GTable<GString> mOut;
    };
    const Case cases[] = {
        {Codes({"zhCN", "deDE", "jaJA", "enUS"}), Codes({"deDE", "enUS", "jaJA", "zhCN"})},
        {Codes({"jaJA", "zhCN", "frFR"}), Codes({"frFR", "jaJA", "zhCN"})},
        {Codes({"enUS", "zhCN"}), Codes({"enUS", "zhCN"})},
        {Codes({"enUS"}), Codes({"enUS"})},
    };
    for (const Case& c : cases)
    {
        // OrderLanguages works in place and the cases are const, so each one is sorted in a copy.
        GTable<GString> codes = c.mIn;
        GCVAVPrefsLanguagesPane::OrderLanguages(codes);
        // Has to stop here on a mismatch, because the loop indexes both tables with one count.
        ASSERT_EQ(c.mOut.GetCount(), codes.GetCount());
        for (int i = 0; i < codes.GetCount(); ++i)
            EXPECT_EQ(GStringToQString(c.mOut[i]).toStdString(), GStringToQString(codes[i]).toStdString());
    }
}

TEST_F(GCVAVPreferencesDialogTest, ShowsTheServerValuesAndTheLanguages)
{
    GCVAVPreferencesDialog dialog;
    EXPECT_EQ("Velmora Quarlex Corvane Preferences", dialog.windowTitle().toStdString());
    EXPECT_EQ("Languages", dialog.GetHeader()->text().toStdString());
    EXPECT_EQ(0, dialog.GetStack()->currentIndex());
    // Choosing a category row has to move the header text and the stacked page together.
    dialog.GetCategories()->setCurrentRow(1);
    EXPECT_EQ("Time Intervals", dialog.GetHeader()->text().toStdString());
    EXPECT_EQ(1, dialog.GetStack()->currentIndex());

    GCVAVPrefsTimingPane* timing = dialog.GetTimingPane();
    EXPECT_TRUE(timing->GetCleanConnections()->GetCheckBox()->isChecked());
    EXPECT_EQ("12", timing->GetCleanField()->text().toStdString());
    EXPECT_TRUE(timing->GetWatchDatabases()->GetCheckBox()->isChecked());
    EXPECT_EQ("5", timing->GetWatchField()->text().toStdString());
    EXPECT_EQ("Clean up closed connections older than",
              timing->GetCleanConnections()->GetCheckBox()->text().toStdString());

    QComboBox* box = dialog.GetLanguagesPane()->GetBox();
    EXPECT_EQ(GStringManager::GetLanguages().GetCount(), box->count());
    // The selected entry is identified by the code stored under UserRole, not by the text the user
    // sees.
    EXPECT_EQ(Tools()->GetLanguageTool()->GetLanguage().toStdString(),
              box->currentData(Qt::UserRole).toString().toStdString());
    EXPECT_TRUE(mMessages->GetEntries().empty());
}

TEST_F(GCVAVPreferencesDialogTest, OkSendsTheFields)
{
    struct Case
    {
        bool mClean;
        QString mCleanText;
        bool mWatch;
        QString mWatchText;
        // The watch pair comes first in the call, although the fields above start with the clean
        // pair: clean off with "24" and watch on with "5" gives (true,5,false,24).
        std::string mSent;
    };
    const Case cases[] = {
        // Unticking keeps the number.
        {false, "24", true, "5", "SetPreferences(true,5,false,24)"},
        // Empty, or not a 32-bit number: 0.
        {true, "", true, "99999999999", "SetPreferences(true,0,true,0)"},
        {true, "7", false, "3", "SetPreferences(false,3,true,7)"},
    };
    for (const Case& c : cases)
    {
        GCVAVPreferencesDialog dialog;
        GCVAVPrefsTimingPane* timing = dialog.GetTimingPane();
        timing->GetCleanConnections()->GetCheckBox()->setChecked(c.mClean);
        timing->GetCleanField()->setText(c.mCleanText);
        timing->GetWatchDatabases()->GetCheckBox()->setChecked(c.mWatch);
        timing->GetWatchField()->setText(c.mWatchText);
        // The number can be edited only while its box is ticked. setText works on a disabled field
        // too, which is how the first case gets 24 into it.
        EXPECT_EQ(c.mClean, timing->GetCleanField()->isEnabled());
        // The server's record outlives each dialog, so without this the second case would also
        // find the call sent by the first.
        mServer.ClearCalls();
        Ok(dialog);
        EXPECT_EQ(std::vector<std::string>{c.mSent}, CallsOf("SetPreferences"));
        EXPECT_EQ(QDialog::Accepted, dialog.result());
    }
    EXPECT_TRUE(mMessages->GetEntries().empty());
    EXPECT_NE(std::string::npos, mDump->GetText().find("Apply preferences"));
}

TEST_F(GCVAVPreferencesDialogTest, FailedReadSendsNothingAndReadsAgain)
{
    // Must precede the constructor, which makes the failing read.
    mServer.GetScript().mFaults = {"GetPreferences"};
    GCVAVPreferencesDialog dialog;
    auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not obtain preferences", entries[0].mTitle);
    EXPECT_EQ("The connection with Quarlex Corvane Service could not be established.", entries[0].mText);
    GCVAVPrefsTimingPane* timing = dialog.GetTimingPane();
    EXPECT_FALSE(timing->GetCleanConnections()->GetCheckBox()->isChecked());
    // The pane falls back to unticked and 0 rather than the scripted 12, which makes it visible
    // that nothing was read.
    EXPECT_EQ("0", timing->GetCleanField()->text().toStdString());

    // OK must not overwrite the server's values with these.
    mServer.ClearCalls();
    Ok(dialog);
    EXPECT_TRUE(CallsOf("SetPreferences").empty());
    EXPECT_EQ(QDialog::Accepted, dialog.result());

    mServer.GetScript().mFaults.clear();
    // The second read fills the existing widgets, so the timing pointer taken earlier stays usable
    // and its field now shows 12.
    dialog.ReadAgainIfNeeded();
    EXPECT_TRUE(dialog.HasServerPreferences());
    EXPECT_EQ("12", timing->GetCleanField()->text().toStdString());
    mServer.ClearCalls();
    // With the values already held, another call must not ask the server again, as that would
    // replace what the user has typed since.
    dialog.ReadAgainIfNeeded();
    EXPECT_TRUE(CallsOf("GetPreferences").empty());
    Ok(dialog);
    // The successful second read also lifts the block on sending: the same dialog now passes on
    // the server's own values.
    EXPECT_EQ(std::vector<std::string>{"SetPreferences(true,5,true,12)"}, CallsOf("SetPreferences"));
}

TEST_F(GCVAVPreferencesDialogTest, FailedApplyIsReportedAndCloses)
{
    // Only the write fails. The read in the constructor succeeds, so the single message below must
    // come from OK.
    mServer.GetScript().mFaults = {"SetPreferences"};
    GCVAVPreferencesDialog dialog;
    // Without being shown first, the dialog would be invisible anyway and the last check would
    // prove nothing.
    dialog.show();
    Ok(dialog);
    auto entries = mMessages->GetEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("Could not apply preferences", entries[0].mTitle);
    EXPECT_FALSE(dialog.isVisible());
}
