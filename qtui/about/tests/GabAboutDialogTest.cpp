/*
 * Drives the About dialog through its named child widgets and checks how it builds, shows and
 * saves the support report. The fixture installs a report provider that waits at a gate, an object
 * that records questions and errors, and a branding with its own picture folder, so a test decides
 * when a report is ready and which path the user picks. Selecting the support tab starts a build,
 * and WaitForReport then tells when it is over. The saving tests begin with a dialog that already
 * holds its report.
 */
#include "qtui/about/GabAboutDialog.h"

#include "foundation/files/GFileType.h"
#include "qtui/about/GabAboutTab.h"
#include "qtui/about/GabBranding.h"
#include "qtui/about/GabCircularProgressIndicator.h"
#include "qtui/about/GabCopyrightsDialog.h"
#include "qtui/about/GabInfoTab.h"
#include "qtui/about/GabModalHooks.h"
#include "qtui/about/GabResources.h"
#include "qtui/about/GabtAboutTool.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "support/AboutTestSupport.h"
#include "support/QtModalDriver.h"
#include "support/QtTestMain.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace
{

using abouttest::GatedProvider;
using abouttest::RecordingUserMessage;
using abouttest::WaitUntil;

// A branding whose pictures lie in a folder of the test.
class TestBranding : public GabBranding
{
public:
    // Looked up below mArtwork unless it is a resource path; the picture test changes it before it
    // makes each dialog.
    std::string mAboutPicture = "Artwork/About_Picture.png";
    QString mArtwork;
    std::string AboutPicturePath() override { return mAboutPicture; }
    GPathName ArtworkFolder() override { return QStringToGPathName(mArtwork); }
    std::string CopyrightsText() override { return "Qt \xc2\xa9 The Qt Company\n<b>not bold</b>"; }
};

class AboutDialogTest : public ::testing::Test
{
protected:
    AboutDialogTest()
    {
        abouttest::InstallApplicationRecord();
        GabInitResources();
        mBranding.mArtwork = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/artwork");
        // This gate is open from the start, so builds finish by themselves; a test that wants to
        // hold one back installs a provider on mHeld instead.
        mOpen.Open();
        GflSupportInfo::SetInstance(new GatedProvider(mOpen, mBuilds, "line one\nline two"));
        mMessages = new RecordingUserMessage;
        GUserMessage::SetInstance(mMessages);
    }
    ~AboutDialogTest() override
    {
        // Releases a build that a failed assertion may have left waiting, before the objects it
        // works with are taken away.
        mHeld.Open();
        GUserMessage::SetInstance(nullptr);
        GflSupportInfo::SetInstance(nullptr);
        GflApplicationInfo::SetInstance(nullptr);
    }

    std::unique_ptr<GabAboutDialog> MakeDialog()
    {
        // The dialog has no parent, so the unique_ptr alone owns it. It gets the addresses of
        // mTool and mBranding, which therefore have to outlive it.
        return std::make_unique<GabAboutDialog>(&mTool, &mBranding, nullptr);
    }
    static QTabWidget* Tabs(GabAboutDialog& dialog) { return dialog.findChild<QTabWidget*>("tabs"); }
    static QPushButton* Close(GabAboutDialog& dialog) { return dialog.findChild<QPushButton*>("close"); }
    static QTextEdit* Report(GabAboutDialog& dialog) { return dialog.findChild<QTextEdit*>("report"); }
    static GabCircularProgressIndicator* Indicator(GabAboutDialog& dialog)
    {
        return dialog.findChild<GabCircularProgressIndicator*>("indicator");
    }
    static bool WaitForReport(GabAboutDialog& dialog)
    {
        // A widget in a window that was never shown is not visible, so for the dialogs tested
        // without show() the enabled button alone tells that the build is over.
        return WaitUntil([&] { return Close(dialog)->isEnabled() && !Indicator(dialog)->isVisible(); });
    }

    Gate mOpen;
    Gate mHeld;
    Counter mBuilds;
    GabtAboutTool mTool{"/tmp/about"};
    TestBranding mBranding;
    RecordingUserMessage* mMessages;
};

TEST_F(AboutDialogTest, WhileTheReportIsBuiltNothingClosesTheDialog)
{
    // Has to be installed before the tab is selected, so that the build stops at the closed gate.
    GflSupportInfo::SetInstance(new GatedProvider(mHeld, mBuilds, "line one\nline two"));
    auto dialog = MakeDialog();
    dialog->show();
    dialog->SelectTab(2);
    // Once the counter reaches 1 the build has begun and is held, so the checks up to mHeld.Open()
    // see a lasting state and not a race.
    ASSERT_TRUE(mBuilds.WaitFor(1));
    EXPECT_FALSE(Close(*dialog)->isEnabled());
    EXPECT_FALSE(Tabs(*dialog)->isEnabled());
    EXPECT_TRUE(Indicator(*dialog)->isVisible());
    EXPECT_TRUE(Indicator(*dialog)->IsSpinning());
    EXPECT_EQ(Indicator(*dialog)->GetText(), QStringLiteral("Generating support info, please wait..."));
    EXPECT_EQ(Report(*dialog)->toPlainText(),
              QStringLiteral("Generating support info, this might take a few minutes."));

    // Escape, close() and a click on the disabled button are tried in turn, and the dialog has to
    // survive each.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(Close(*dialog), Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());

    mHeld.Open();
    ASSERT_TRUE(WaitForReport(*dialog));
    EXPECT_EQ(Report(*dialog)->toPlainText(), QStringLiteral("line one\nline two"));
    EXPECT_EQ(Indicator(*dialog)->GetText(), QStringLiteral("Please wait..."));
    EXPECT_FALSE(Indicator(*dialog)->IsSpinning());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // Escape has hidden the dialog, so it is shown again to try the button as well.
    dialog->show();
    QTest::mouseClick(Close(*dialog), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(AboutDialogTest, TheReportIsBuiltOncePerDialog)
{
    auto dialog = MakeDialog();
    EXPECT_EQ(mBuilds.Get(), 0);
    // The first round starts the only build; the other two find the report in place, so three
    // visits count as one.
    for (int round = 0; round < 3; ++round)
    {
        Tabs(*dialog)->setCurrentIndex(1);
        ASSERT_TRUE(WaitForReport(*dialog));
        Tabs(*dialog)->setCurrentIndex(0);
    }
    EXPECT_EQ(mBuilds.Get(), 1);

    // A report belongs to its dialog: the second dialog builds anew and the count goes from 1 to
    // 2.
    auto second = MakeDialog();
    second->SelectTab(2);
    ASSERT_TRUE(WaitForReport(*second));
    EXPECT_EQ(mBuilds.Get(), 2);
}

TEST_F(AboutDialogTest, SelectTabTakesTheAboutOrTheSupportTabAndNothingElse)
{
    auto dialog = MakeDialog();
    // The argument is a kind and not a tab index: kind 2 opens index 1, kind 1 opens index 0. The
    // values here have no tab, so a fresh dialog stays at index 0 and starts no build.
    for (int kind : {5, -1, 3})
    {
        dialog->SelectTab(kind);
        EXPECT_EQ(Tabs(*dialog)->currentIndex(), 0) << kind;
    }
    EXPECT_EQ(mBuilds.Get(), 0);
    dialog->SelectTab(2);
    EXPECT_EQ(Tabs(*dialog)->currentIndex(), 1);
    ASSERT_TRUE(WaitForReport(*dialog));
    EXPECT_EQ(mBuilds.Get(), 1);
    dialog->SelectTab(1);
    EXPECT_EQ(Tabs(*dialog)->currentIndex(), 0);
    // Moves away first, so that index 0 afterwards proves that kind 0 leads back and is not just
    // ignored. The report exists by now, so no wait is needed.
    dialog->SelectTab(2);
    dialog->SelectTab(0);
    EXPECT_EQ(Tabs(*dialog)->currentIndex(), 0);
}

TEST_F(AboutDialogTest, APictureIsFoundInTheArtworkFolderOrInTheResources)
{
    // The branding's path itself begins with Artwork, so the file lies in a second folder of that
    // name below mArtwork.
    ASSERT_TRUE(QDir().mkpath(mBranding.mArtwork + QStringLiteral("/Artwork")));
    // The unusual size identifies the picture, since the label is compared by size only.
    QImage picture(40, 90, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(mBranding.mArtwork + QStringLiteral("/Artwork/About_Picture.png")));

    const QImage indicator(QStringLiteral(":/Resources/indicator.gif"));
    // A resource that failed to load would have the size 0 by 0, and its row would then pass with
    // an empty label.
    ASSERT_FALSE(indicator.isNull());
    struct Row
    {
        std::string path;
        QSize size;
    };
    // A file below the artwork folder, a resource path used as it stands, and a name found
    // nowhere, which has to leave the label empty.
    const Row rows[] = {
        {"Artwork/About_Picture.png", QSize(40, 90)},
        {":/Resources/indicator.gif", indicator.size()},
        {"Artwork/missing.png", QSize(0, 0)},
    };
    for (const Row& row : rows)
    {
        mBranding.mAboutPicture = row.path;
        auto dialog = MakeDialog();
        const QLabel* label = dialog->findChild<QLabel*>("picture");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pixmap().size(), row.size) << row.path;
    }
}

TEST_F(AboutDialogTest, TextsAndSizes)
{
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About Velmora Quarlex Corvane"));
    EXPECT_EQ(dialog->size(), QSize(850, 570));
    // Equal limits keep the user from resizing the window.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_TRUE(dialog->isModal());
    // Closing the dialog must not count as closing the last window, which would end the
    // application.
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_QuitOnClose));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    QTabWidget* tabs = Tabs(*dialog);
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("About"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Support info"));
    EXPECT_EQ(Close(*dialog)->text(), QStringLiteral("Close"));
    EXPECT_TRUE(Close(*dialog)->isDefault());

    EXPECT_EQ(dialog->findChild<QLabel*>("nameAndVersion")->text(),
              QStringLiteral("Velmora Quarlex Corvane 26.11"));
    EXPECT_EQ(GabAboutTab::ProductNameAndVersion(), QStringLiteral("Velmora Quarlex Corvane 26.11"));
    auto* viewCopyrights = dialog->findChild<QPushButton*>("viewCopyrights");
    EXPECT_EQ(viewCopyrights->text(), QStringLiteral("View Copyrights"));
    EXPECT_FALSE(viewCopyrights->isDefault());
    // Qt makes push buttons in a dialog autoDefault, so without this setting the button could take
    // the Enter key from Close.
    EXPECT_FALSE(viewCopyrights->autoDefault());
    EXPECT_EQ(viewCopyrights->focusPolicy(), Qt::NoFocus);

    EXPECT_EQ(dialog->findChild<QLabel*>("explanation")->text(),
              QStringLiteral(
                  "Please save the support info to a text file using the \"Save Support Info...\" button "
                  "below and attach it when contacting Velmora Support."));
    EXPECT_EQ(dialog->findChild<QPushButton*>("saveSupportInfo")->text(),
              QStringLiteral("Save Support Info..."));
    EXPECT_TRUE(Report(*dialog)->isReadOnly());
    // The waiting text comes with the build, so the view is empty until the support tab is first
    // opened.
    EXPECT_TRUE(Report(*dialog)->toPlainText().isEmpty());

    GabCircularProgressIndicator* indicator = Indicator(*dialog);
    EXPECT_EQ(indicator->GetText(), QStringLiteral("Please wait..."));
    EXPECT_EQ(indicator->maximumWidth(), 230);
    EXPECT_FALSE(indicator->isVisible());

    // The acknowledgements, as plain text.
    bool seen = false;
    // Registered before ShowCopyrights, because that call returns only after the modal dialog has
    // been closed, here by the click on OK.
    WhenModalAppears(
        [&](QWidget* modal)
        {
            auto* copyrights = qobject_cast<GabCopyrightsDialog*>(modal);
            ASSERT_NE(copyrights, nullptr);
            seen = true;
            EXPECT_EQ(copyrights->windowTitle(), QStringLiteral("Copyrights"));
            EXPECT_EQ(copyrights->size(), QSize(550, 450));
            EXPECT_FALSE(copyrights->testAttribute(Qt::WA_QuitOnClose));
            EXPECT_EQ(copyrights->findChild<QTextEdit*>("text")->toPlainText(),
                      QString::fromUtf8("Qt \xc2\xa9 The Qt Company\n<b>not bold</b>"));
            auto* ok = copyrights->findChild<QPushButton*>("ok");
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            QTest::mouseClick(ok, Qt::LeftButton);
        });
    dialog->findChild<GabAboutTab*>()->ShowCopyrights();
    // Fails if the callback never ran, in which case its checks would have been skipped unnoticed.
    EXPECT_TRUE(seen);
}

// The hooks below capture nothing, so their counts are kept here and reset at the start of the
// test.
int sBeforeHooks = 0;
int sAfterHooks = 0;

TEST_F(AboutDialogTest, TheAcknowledgementsRunBetweenTheModalHooks)
{
    sBeforeHooks = 0;
    sAfterHooks = 0;
    SetBeforeModalHook([](WId) { ++sBeforeHooks; });
    SetAfterModalHook(
        [](WId)
        {
            ++sAfterHooks;
            // The exception must not get out of ShowCopyrights. The count is raised first, so it
            // still proves that the hook ran.
            throw std::runtime_error("from the hook");
        });
    auto dialog = MakeDialog();
    // No count can be -1, so the value 1 at the end proves that the callback read it while the
    // dialog was open.
    int beforeWhileOpen = -1;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            beforeWhileOpen = sBeforeHooks;
            EXPECT_EQ(sAfterHooks, 0);
            modal->findChild<QPushButton*>("ok")->click();
        });
    EXPECT_NO_THROW(dialog->findChild<GabAboutTab*>()->ShowCopyrights());
    // The hooks outlive the test, and the throwing one would otherwise be called in later tests.
    SetBeforeModalHook(nullptr);
    SetAfterModalHook(nullptr);
    EXPECT_EQ(beforeWhileOpen, 1);
    EXPECT_EQ(sAfterHooks, 1);
}

// ------------------------------------------------------------------ saving

class SaveSupportInfoTest : public AboutDialogTest
{
protected:
    SaveSupportInfoTest()
    {
        mFolder = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/saved");
        // Files of an earlier test would upset the check for a new file and the listing of the
        // folder.
        QDir(mFolder).removeRecursively();
        QDir().mkpath(mFolder);
        mDialog = MakeDialog();
        mDialog->SelectTab(2);
        // EXPECT and not ASSERT, because the return statement inside ASSERT does not compile in a
        // constructor.
        EXPECT_TRUE(WaitForReport(*mDialog));
    }

    void Save(const QString& path)
    {
        // The choice has to be set before the click, which asks for the path and saves before it
        // returns. An empty path must raise no error.
        mMessages->mChoice = QStringToGPathName(path);
        QTest::mouseClick(mDialog->findChild<QPushButton*>("saveSupportInfo"), Qt::LeftButton);
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        // The marker tells a file that cannot be opened from an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    static bool Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    static mode_t Mode(const QString& path)
    {
        struct stat info
        {
        };
        // The mask drops the file type and keeps the permission bits: 0100600 becomes 0600. The
        // result 0 means that stat failed.
        return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
    }

    QString mFolder;
    // A member of the derived class, so it is destroyed before the tool and the branding in the
    // base class that it points to.
    std::unique_ptr<GabAboutDialog> mDialog;
};

TEST_F(SaveSupportInfoTest, TheChooserProposesTheTextFileOfTheReport)
{
    Save(QString());
    ASSERT_EQ(mMessages->mAsked.size(), 1u);
    EXPECT_EQ(mMessages->mAsked[0].mTitle, GString("Save Support Info"));
    EXPECT_EQ(mMessages->mAsked[0].mProposedName, GString("SupportInfo.txt"));
    EXPECT_EQ(mMessages->mAsked[0].mExtension, GString("txt"));
    EXPECT_TRUE(mMessages->mErrors.empty());
}

TEST_F(SaveSupportInfoTest, WithoutTheRegisteredTextKindItsOwnIsOffered)
{
    GFileType::UnregisterAll();
    ASSERT_EQ(GFileType::FindByID(14), nullptr);
    Save(QString());
    // Registered again before the checks, since a failing ASSERT would leave the test with the
    // process-wide table still empty.
    GFileType::RegisterBuiltInTypes();
    ASSERT_EQ(mMessages->mAsked.size(), 1u);
    EXPECT_EQ(mMessages->mAsked[0].mExtension, GString("txt"));
    // The table was empty during the click, so this identifier comes from a kind that the dialog
    // supplied itself.
    EXPECT_EQ(mMessages->mAsked[0].mTypeID, 14);
}

TEST_F(SaveSupportInfoTest, ANewFileIsTheOwnersOnlyAndAnOldOneIsReplaced)
{
    const QString fresh = mFolder + QStringLiteral("/SupportInfo.txt");
    Save(fresh);
    EXPECT_EQ(Read(fresh), QByteArray("line one\nline two"));
    EXPECT_EQ(Mode(fresh), static_cast<mode_t>(0600));

    const QString old = mFolder + QStringLiteral("/old.txt");
    // Much longer than the 17 bytes of the report, so a tail of the old content would show up.
    ASSERT_TRUE(Write(old, QByteArray(4096, 'x')));
    ASSERT_TRUE(QFile::setPermissions(old, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Save(old);
    EXPECT_EQ(Read(old), QByteArray("line one\nline two"));
    // A replaced file keeps its own mode, 0644 here; 0600 is for new files.
    EXPECT_EQ(Mode(old), static_cast<mode_t>(0644));
    EXPECT_TRUE(mMessages->mErrors.empty());
}

TEST_F(SaveSupportInfoTest, WhatIsWrittenIsWhatTheViewShows)
{
    // The view renders the paragraph and its ampersand entity, so the saved text has to be the
    // five visible characters and not the provider's string.
    GflSupportInfo::SetInstance(new GatedProvider(mOpen, mBuilds, "<p>a &amp; b</p>"));
    auto dialog = std::make_unique<GabAboutDialog>(&mTool, &mBranding, nullptr);
    dialog->SelectTab(2);
    ASSERT_TRUE(WaitForReport(*dialog));
    // Save clicks in mDialog, and the fixture's first dialog still holds the report of the earlier
    // provider.
    mDialog = std::move(dialog);
    const QString path = mFolder + QStringLiteral("/rich.txt");
    Save(path);
    EXPECT_EQ(Read(path), QByteArray("a & b"));
}

TEST_F(SaveSupportInfoTest, AFailedWriteSaysWhyAndLeavesTheOldFileWhole)
{
    // A file size limit makes the write fail part-way.
    const QString old = mFolder + QStringLiteral("/old.txt");
    ASSERT_TRUE(Write(old, "the previous report"));
    GflSupportInfo::SetInstance(new GatedProvider(mOpen, mBuilds, std::string(100000, 'r')));
    auto dialog = std::make_unique<GabAboutDialog>(&mTool, &mBranding, nullptr);
    dialog->SelectTab(2);
    ASSERT_TRUE(WaitForReport(*dialog));
    mDialog = std::move(dialog);

    struct rlimit previous
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process; when it is
    // ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The report of
    // 100000 bytes cannot fit into 1024.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // No assertion stands between this call and the restoring of limit and handler, so a failure
    // cannot leave them changed for later tests.
    Save(old);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(Read(old), QByteArray("the previous report")) << Read(old).size();
    ASSERT_EQ(mMessages->mErrors.size(), 1u);
    EXPECT_EQ(mMessages->mErrors[0].first, GString("Save Support Info"));
    EXPECT_FALSE(mMessages->mErrors[0].second.IsEmpty());
    // Hidden files are listed too, so a temporary file left behind by the failed write would be
    // found.
    EXPECT_EQ(QDir(mFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.txt")});
}

TEST_F(SaveSupportInfoTest, AFileThatCannotBeMadeSaysWhy)
{
    Save(mFolder + QStringLiteral("/no such folder/SupportInfo.txt"));
    ASSERT_EQ(mMessages->mErrors.size(), 1u);
    EXPECT_EQ(mMessages->mErrors[0].first, GString("Save Support Info"));
    EXPECT_FALSE(mMessages->mErrors[0].second.IsEmpty());

    // Here the path exists but is a folder. Errors add up in the recorder, hence 2.
    Save(mFolder);
    EXPECT_EQ(mMessages->mErrors.size(), 2u);
}

} // namespace
