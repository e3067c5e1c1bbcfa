/*
 * Checks the paths a branding supplies and the splash screen that shows one of its pictures. Each
 * test gets its own resources folder, registered process-wide, so relative paths lead to pictures
 * the test has drawn. A branding looks for the variant of the day and remembers its answer. The
 * splash screen takes its picture from the branding when it is made, and hides when another modal
 * window opens.
 */
#include "qtui/about/GabSplashScreen.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "qtui/about/GabBranding.h"
#include "qtui/about/GabDefaultCopyrightsText.h"
#include "qtui/about/GabSeasonalPicture.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "support/AboutTestSupport.h"
#include "support/QtTestMain.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

// A folder registered under this number takes precedence over the resources folder.
constexpr int kArtworkFolderID = 12;

class SplashBranding : public GabBranding
{
public:
    std::string mSplash = "Artwork/About_SplashScreen.png";
    std::string SplashPicturePath() override { return mSplash; }
};

class BrandingTest : public ::testing::Test
{
protected:
    BrandingTest()
    {
        // The number separates the tests, which share one home folder; a variant drawn by one
        // would otherwise be found by another.
        mResources = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/resources-") +
                     QString::number(++sCount);
        QDir().mkpath(mResources + QStringLiteral("/Artwork"));
        GFileSystem::SetSpecialFolder(GSpecialFolder::kResources, QStringToGPathName(mResources));
    }
    ~BrandingTest() override
    {
        // Registrations outlive the test, so both are taken back, even though only one test
        // registers the artwork folder.
        GFileSystem::RemoveSpecialFolder(kArtworkFolderID);
        GFileSystem::RemoveSpecialFolder(GSpecialFolder::kResources);
    }

    static void Picture(const QString& path, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(path));
    }

    static inline int sCount = 0;
    QString mResources;
};

TEST_F(BrandingTest, TheDefaultsOfThePlainBranding)
{
    abouttest::InstallApplicationRecord();
    GabBranding branding;
    EXPECT_EQ(branding.AboutPicturePath(), "Artwork/About_Picture.png");
    EXPECT_EQ(branding.SplashPicturePath(), "Artwork/About_SplashScreen.png");
    EXPECT_EQ(branding.CopyrightsText(), GabDefaultCopyrightsText());
    EXPECT_EQ(branding.DisplayProductName(), GString("Velmora Quarlex Corvane"));
    GflApplicationInfo::SetInstance(nullptr);
}

TEST_F(BrandingTest, TheArtworkFolderIsTheResourcesFolderUnlessOneIsRegistered)
{
    GabBranding branding;
    EXPECT_EQ(GPathNameToQString(branding.ArtworkFolder()), mResources);
    GFileSystem::SetSpecialFolder(kArtworkFolderID, QStringToGPathName(QStringLiteral("/srv/artwork")));
    EXPECT_EQ(GPathNameToQString(branding.ArtworkFolder()), QStringLiteral("/srv/artwork"));
}

TEST_F(BrandingTest, TheSplashPictureIsTodaysVariantChosenOnce)
{
    const QString plain = mResources + QStringLiteral("/Artwork/About_SplashScreen.png");
    Picture(plain, QSize(30, 20), Qt::blue);
    {
        // Has its own scope and branding, because the answer is remembered and would hide the
        // variant drawn below.
        SplashBranding branding;
        EXPECT_EQ(branding.ResolveSplashPicturePath(), "Artwork/About_SplashScreen.png");
    }
    // Today's variant, whatever day the test runs.
    const QString today = mResources + QStringLiteral("/Artwork/About_SplashScreen_") +
                          QDate::currentDate().toString(QStringLiteral("MMdd")) + QStringLiteral(".png");
    Picture(today, QSize(31, 21), Qt::green);
    SplashBranding branding;
    const std::string chosen = branding.ResolveSplashPicturePath();
    // A variant comes back as an absolute path, whereas the plain picture above kept its relative
    // one.
    EXPECT_EQ(QString::fromStdString(chosen), QFileInfo(today).absoluteFilePath());
    // With the file gone a new search would end at the plain picture, so the same answer proves
    // that it was remembered.
    ASSERT_TRUE(QFile::remove(today));
    EXPECT_EQ(branding.ResolveSplashPicturePath(), chosen);

    // An absolute path in a folder without variants stays as it is.
    SplashBranding absolute;
    // The variant was removed above, so the folder holds just the plain picture again.
    absolute.mSplash = plain.toStdString();
    EXPECT_EQ(absolute.ResolveSplashPicturePath(), plain.toStdString());
}

TEST_F(BrandingTest, TheSplashScreenShowsTheBrandingsPicture)
{
    const QString plain = mResources + QStringLiteral("/Artwork/About_SplashScreen.png");
    Picture(plain, QSize(30, 20), Qt::blue);
    SplashBranding branding;
    GabSplashScreen splash(nullptr, &branding);
    EXPECT_EQ(splash.pixmap().size(), QSize(30, 20));
    EXPECT_FALSE(splash.IsReadyToClose());
    splash.SetReadyToClose();
    EXPECT_TRUE(splash.IsReadyToClose());
    EXPECT_FALSE(splash.testAttribute(Qt::WA_QuitOnClose));

    branding.mSplash = ":/no/such/picture.png";
    SplashBranding missing;
    missing.mSplash = ":/no/such/picture.png";
    GabSplashScreen empty(nullptr, &missing);
    // A picture that cannot be loaded leaves the splash screen empty and is no error.
    EXPECT_TRUE(empty.pixmap().isNull());
}

// A message box under an application-modal splash screen could be hidden
// by a window manager that keeps splashes on top.
TEST_F(BrandingTest, AnotherModalWindowHidesTheSplashScreen)
{
    SplashBranding branding;
    GabSplashScreen splash(nullptr, &branding);
    // The splash screen is modal itself, so this also checks that its own show() does not hide it.
    splash.setWindowModality(Qt::ApplicationModal);
    splash.show();
    ASSERT_TRUE(splash.isVisible());

    // Counterpart to the box below: a window that is not modal leaves the splash screen alone.
    QDialog modeless;
    modeless.show();
    EXPECT_TRUE(splash.isVisible());
    modeless.hide();

    // Starts as true, so the test also fails if the timer never fires.
    bool splashVisibleUnderTheBox = true;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Connection error"), QStringLiteral("text"));
    // Fires inside the event loop of box.exec(), when the box is already open; accept() then ends
    // that loop.
    QTimer::singleShot(0,
                       [&]
                       {
                           splashVisibleUnderTheBox = splash.isVisible();
                           box.accept();
                       });
    box.exec();
    EXPECT_FALSE(splashVisibleUnderTheBox);
    // Closing the box does not bring the splash screen back.
    EXPECT_FALSE(splash.isVisible());
}

TEST_F(BrandingTest, OnceTheSplashScreenIsGoneModalWindowsAreNoConcernOfIt)
{
    SplashBranding branding;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Connection error"), QStringLiteral("text"));
    {
        // Destroyed at the end of this scope, so whatever it set up to notice modal windows has to
        // be gone before the box opens.
        GabSplashScreen splash(nullptr, &branding);
        splash.show();
    }
    QTimer::singleShot(0, &box, &QMessageBox::accept);
    box.exec();
    // There is no value to compare; getting here without a crash is the result.
    SUCCEED();
}

} // namespace
