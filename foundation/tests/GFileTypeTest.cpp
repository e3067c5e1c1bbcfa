/*
 * Checks the registry of file kinds that GFileType searches by ID, extension and name. The fixture
 * starts the foundation, which fills the registry with the built-in kinds, and the tests look
 * these up or add to them. Lookup by extension creates a kind when none fits, asking the platform
 * part for a name if one is set, while the other lookups only search. Since a lookup can change
 * the registry, the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/startup/GBasicFramework.h"
#include "foundation/files/GFileType.h"
#include "foundation/platform/GFileTypeImp.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/text/GString.h"

namespace
{

// The test framework builds a new fixture for each test, so the foundation starts anew and a kind
// added by one test should not show up in the next. The checks that ID 0 is absent depend on this.
class GFileTypeTest : public ::testing::Test
{
protected:
    GBasicFramework mFoundation;
};

// A platform part that knows one extension.
class FakeTypeImp : public GFileTypeImp
{
public:
    bool GetDescription(const GString& inExtension, GString& outDescription) override
    {
        // The text is cleared first, so a false result leaves an empty description and not
        // whatever the caller had in it.
        outDescription.Clear();
        if (inExtension == GString("zzq"))
        {
            outDescription = GString("Zed Document");
            return true;
        }
        return false;
    }
};

TEST_F(GFileTypeTest, BuiltInKindsByExtension)
{
    // Case does not matter in an extension. "xml" belongs to the kinds 26, 27 and 28, and the
    // lookup gives 26.
    const struct
    {
        const char* extension;
        int id;
    } cases[] = {
        {"pdf", 1},  {"PDF", 1},  {"Pdf", 1},  {"qpp", 2},         {"val", 5},  {"icc", 6},
        {"icm", 7},  {"pf", 8},   {"tmp", 9},  {"joboptions", 12}, {"exe", 10}, {"vpc", 13},
        {"xml", 26}, {"XML", 26}, {"vcl", 40}, {"vclbin", 43},     {"vvs", 42}, {"html", 46},
    };
    for (const auto& c : cases)
    {
        GFileType* type = GFileType::FindByExtension(GString(c.extension));
        ASSERT_NE(type, nullptr) << c.extension;
        EXPECT_EQ(type->GetID(), c.id) << c.extension;
    }
}

TEST_F(GFileTypeTest, AllBuiltInKindsByIDWithTheirNames)
{
    const struct
    {
        int id;
        const char* extension;
        const char* name;
    } cases[] = {
        {1, "pdf", "PDF Files"},
        {2, "qpp", "Velmora Preflight Profiles"},
        {3, "bjp", "Velmora Brimsett Job Profiles"},
        {4, "vop", "Velmora Ostravel Preflight Profiles"},
        {5, "val", "Velmora Action Lists"},
        {6, "icc", "ICC Profile"},
        {7, "icm", "ICC Profile"},
        {8, "pf", "ICC Profile"},
        {9, "tmp", "Temporary File"},
        {12, "joboptions", "Adobe PDF Settings"},
        {14, "txt", "Text Document"},
        {15, "ps", "PostScript Document"},
        {16, "qpo", "QuarkXPress PDF Export Options"},
        {17, "qpj", "QuarkXPress Print Styles"},
        {18, "pdfs", "InDesign PDF Styles"},
        {19, "prst", "InDesign Printer Styles"},
        {20, "vhq", "Velmora Halvory Queue"},
        {21, "ppd", "PostScript Printer Definition"},
        {10, "exe", "Executable Files"},
        {13, "vpc", "Velmora Page Cropping Templates"},
        {22, "gds", "Velmora Guides Templates"},
        {23, "printsettings", "Adobe Print Settings"},
        {24, "vvf", "Velmora View and File Settings"},
        {25, "vhf", "Velmora Hot Folder"},
        {26, "xml", "XML File"},
        {27, "xml", "QuarkXPress PDF Output Style"},
        {28, "xml", "QuarkXPress PS Output Style"},
        {29, "voi", "Velmora Output Intent"},
        {30, "qpws", "Velmora Quarlex Pro Workspace"},
        {31, "qcc", "Velmora Merriwick Profile Compare Settings"},
        {32, "vgc", "Velmora Global Change"},
        {33, "vdl", "Velmora Design Layouts"},
        {34, "vto", "Velmora Tembolos"},
        {35, "vcmm", "Velmora Color Management Module"},
        {36, "csv", "Comma Separated Values"},
        {37, "act", "Adobe Color Table"},
        {38, "aco", "Adobe Photoshop Swatch"},
        {39, "ase", "Adobe Swatch Exchange"},
        {40, "vcl", "Velmora Color Library"},
        {41, "vlc", "Velmora Library Color"},
        {43, "vclbin", "Velmora Color Library"},
        {42, "vvs", "Velmora Variable Set"},
        {44, "vcc", "Velmora Color Curves"},
        {45, "vsc", "Velmora Shortcut"},
        {46, "html", "HTML File"},
    };
    // The IDs run from 1 to 46 without 11, which makes 45 rows. The assertion stops the build if a
    // row is lost or added without changing the count.
    static_assert(sizeof(cases) / sizeof(cases[0]) == 45);
    for (const auto& c : cases)
    {
        // The lookup goes by ID because extensions and names are not unique: an extension lookup
        // could not reach 27 or 28.
        GFileType* type = GFileType::FindByID(c.id);
        ASSERT_NE(type, nullptr) << c.id;
        EXPECT_TRUE(type->GetExtensionRef() == GString(c.extension)) << c.id;
        EXPECT_TRUE(type->GetName() == GString(c.name)) << c.id;
    }
    EXPECT_EQ(GFileType::FindByID(11), nullptr);
}

TEST_F(GFileTypeTest, ContentKindTextsAreRegisteredToo)
{
    EXPECT_TRUE(GStringManager::GetString(7200) == GString("Undefined"));
    EXPECT_TRUE(GStringManager::GetString(7203) == GString("Portable Document Format (PDF)"));
    EXPECT_TRUE(GStringManager::GetString(7220) ==
                GString("Not Implemented (previously: Mac Resource Fork)"));
    EXPECT_TRUE(GStringManager::GetString(7224) == GString("PNG"));
    // A number can also give an empty text, which the caller gets without an exception.
    EXPECT_TRUE(GStringManager::GetString(7021).IsEmpty());
}

TEST_F(GFileTypeTest, ByNameTheFirstRegisteredKindWins)
{
    // The kinds 40 and 43 share this name, as 6, 7 and 8 share "ICC Profile". In both cases the
    // lookup gives the lowest of the IDs.
    GFileType* library = GFileType::FindByName(GString("Velmora Color Library"));
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->GetID(), 40);
    GFileType* icc = GFileType::FindByName(GString("ICC Profile"));
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(icc->GetID(), 6);
    // Unlike extensions, names are compared with regard to case.
    EXPECT_EQ(GFileType::FindByName(GString("icc profile")), nullptr);
    EXPECT_EQ(GFileType::FindByName(GString("No Such Kind")), nullptr);
}

TEST_F(GFileTypeTest, UnknownExtensionCreatesOneNamelessKind)
{
    EXPECT_EQ(GFileType::FindByID(0), nullptr);
    // No built-in kind has this extension, so the lookup registers one with ID 0 and no name. ID 0
    // could not be found just before, and now it leads to this kind.
    GFileType* abc = GFileType::FindByExtension(GString("abc"));
    ASSERT_NE(abc, nullptr);
    EXPECT_EQ(abc->GetID(), 0);
    EXPECT_TRUE(abc->GetExtensionRef() == GString("abc"));
    EXPECT_TRUE(abc->GetName().IsEmpty());
    // The second lookup must return the very same object. A case-sensitive search would register a
    // second kind for "ABC".
    EXPECT_EQ(GFileType::FindByExtension(GString("ABC")), abc);
    EXPECT_EQ(GFileType::FindByID(0), abc);
}

TEST_F(GFileTypeTest, RegisteredLookupNeverRegisters)
{
    // This lookup only searches, so a caller can ask about an extension without adding to the
    // registry. It finds "abc" only after FindByExtension has created it.
    EXPECT_EQ(GFileType::FindRegisteredByExtension(GString("abc")), nullptr);
    EXPECT_EQ(GFileType::FindByID(0), nullptr) << "the failed lookup left no kind behind";
    GFileType* abc = GFileType::FindByExtension(GString("abc"));
    EXPECT_EQ(GFileType::FindRegisteredByExtension(GString("ABC")), abc);
}

TEST_F(GFileTypeTest, PlatformPartNamesNewKinds)
{
    GFileType::SetPlatformImp(new FakeTypeImp);
    GFileType* zed = GFileType::FindByExtension(GString("zzq"));
    GFileType* unknown = GFileType::FindByExtension(GString("qqz"));
    // The part is taken away before the names are checked, so they must have been stored in the
    // kinds when those were created. Resetting it also keeps the fake out of the lookups that
    // follow.
    GFileType::SetPlatformImp(nullptr);
    EXPECT_TRUE(zed->GetName() == GString("Zed Document"));
    EXPECT_TRUE(unknown->GetName().IsEmpty());
    // The kind stays registered under its extension although the part that named it is gone.
    EXPECT_EQ(GFileType::FindByExtension(GString("ZZQ")), zed);
    // Without a platform part a new kind stays nameless.
    EXPECT_TRUE(GFileType::FindByExtension(GString("qzq"))->GetName().IsEmpty());
}

TEST_F(GFileTypeTest, EqualityIgnoresExtensionCase)
{
    EXPECT_TRUE(GFileType(7000, GString("pdf"), 1) == GFileType(7000, GString("PDF"), 1));
    // The ID takes part in the comparison, so the same name and extension are not enough.
    EXPECT_FALSE(GFileType(7000, GString("pdf"), 1) == GFileType(7000, GString("pdf"), 2));
    // A kind named by a text differs from one named by a string number, even when extension and ID
    // agree.
    EXPECT_FALSE(GFileType(GString("PDF Files"), GString("pdf"), 1) == GFileType(7000, GString("pdf"), 1));
}

TEST_F(GFileTypeTest, RestartRebuildsTheRegistry)
{
    // This adds a kind with ID 0, so the last check can tell a rebuilt registry from one that
    // survived the restart.
    GFileType::FindByExtension(GString("restartext"));
    GBasicFramework::Terminate();
    GBasicFramework::Initialize();
    // The lookup comes after the restart because the built-in kinds have to be registered again.
    GFileType* pdf = GFileType::FindByExtension(GString("pdf"));
    EXPECT_EQ(pdf->GetID(), 1);
    EXPECT_EQ(GFileType::FindByID(0), nullptr);
}

} // namespace
