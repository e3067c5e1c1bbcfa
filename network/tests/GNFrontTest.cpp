// Start and stop of the layer, the factory and the component base.

#include "foundation/core/GBasicFramework.h"
#include "foundation/tests/support/ScratchFolder.h"
#include "network/binding/GNKitBinding.h"
#include "network/component/GNIPWorksComponentBase.h"
#include "network/front/GNIPWorksFactory.h"
#include "network/errors/GNException.h"
#include "network/errors/GNMessageIDs.h"
#include "network/udp/GNUDPClient.h"
#include "network/udp/GNUDPServerImp.h"
#include "support/NetworkTestSupport.h"

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

using network_test::Utf8;

namespace
{
// Grows by one each time a CountingFactory is destroyed. It is shared by the whole program, so a
// test that reads it has to set it to zero first.
int gDeletedFactories = 0;

// A factory whose products are all null. It suits tests that look at who owns and deletes a
// factory, not at what a factory creates.
class CountingFactory : public GNFactory
{
public:
    ~CountingFactory() override { ++gDeletedFactories; }
    GNUDPClientImp* NewUDPClient(GNUDPClient*, int, const GBuffer&, int, GNUDPClientCallbacks*) override
    {
        return nullptr;
    }
    GNUDPServerImp* NewUDPServer(GNUDPServerCallbacks*) override { return nullptr; }
    // HTTP, upload, multipart form and connection test
    GNHTTPImp* NewHTTP(bool, int) override { return nullptr; }
    GNMultipartFormImp* NewMultipartForm() override { return nullptr; }
    PNLinuxHTTPConnectionTestImp* NewHTTPConnectionTest() override { return nullptr; }
};

// The empty folder asks for the kit's default place. The result is the path of the library file
// itself, as native bytes. Path names are built on the way, so each caller has the foundation
// running first.
std::string KitBesideProgram()
{
    return Utf8(GNKitLibraryPath(GPathName(), false).GetNativePath());
}
} // namespace

TEST(GNFrontTest, CountedStartAndStop)
{
    EXPECT_EQ(nullptr, GNGetFactory());
    EXPECT_TRUE(GNInitialize());
    GNFactory* first = GNGetFactory();
    ASSERT_NE(nullptr, first);
    EXPECT_NE(nullptr, dynamic_cast<GNIPWorksFactory*>(first));
    // A second start must only raise the count: the factory made by the first start stays
    // installed, at the same address.
    EXPECT_TRUE(GNInitialize());
    EXPECT_EQ(first, GNGetFactory());
    GNTerminate();
    EXPECT_EQ(first, GNGetFactory());
    // Two starts and one stop leave one start open, so the factory and the foundation must both
    // still be alive. The stop after this one brings both down.
    EXPECT_EQ(1, GBasicFramework::GetStartCount());
    GNTerminate();
    EXPECT_EQ(nullptr, GNGetFactory());
    EXPECT_EQ(0, GBasicFramework::GetStartCount());
}

TEST(GNFrontTest, SurplusStopsDoNothing)
{
    GNInitialize();
    GNTerminate();
    // Two stops more than there were starts. If they took the count below zero, the next start
    // would not count as the first one and would install no factory.
    GNTerminate();
    GNTerminate();
    EXPECT_EQ(nullptr, GNGetFactory());
    EXPECT_EQ(0, GBasicFramework::GetStartCount());
    GNInitialize();
    EXPECT_NE(nullptr, GNGetFactory());
    GNTerminate();
    EXPECT_EQ(nullptr, GNGetFactory());
}

TEST(GNFrontTest, SetFactoryDeletesTheInstalledOne)
{
    gDeletedFactories = 0;
    // GNSetFactory takes ownership, so nothing is deleted here. The second call deletes the first
    // factory (count 1), and the call with null deletes the second (count 2) and leaves none
    // installed.
    GNSetFactory(new CountingFactory);
    GNSetFactory(new CountingFactory);
    EXPECT_EQ(1, gDeletedFactories);
    GNSetFactory(nullptr);
    EXPECT_EQ(2, gDeletedFactories);
    EXPECT_EQ(nullptr, GNGetFactory());
}

TEST(GNFrontTest, FailedLoadThenTheKitCopiedInThenALoad)
{
    network_test::NetworkScope network;
    ScratchFolder scratch;
    // The scratch folder is still empty, so the first attempt to create a component must fail to
    // load the kit.
    GNIPWorksFactory factory{GPathName(scratch.Path().c_str())};
    try
    {
        std::unique_ptr<GNUDPServerImp> server(factory.NewUDPServer(nullptr));
        ADD_FAILURE() << "a factory without a kit created a component";
    }
    catch (const GNException& exception)
    {
        EXPECT_EQ(kGNMsgKitLoadFailed, exception.GetMessageID());
        EXPECT_EQ("Failed to load libgnkit.so", Utf8(exception.GetMessageText()));
    }
    EXPECT_FALSE(factory.IsKitLoaded());

    // The copy comes after the failed load and the same factory object is used again. A factory
    // that remembered its failure would throw at the next line.
    std::filesystem::copy_file(KitBesideProgram(), scratch / "libgnkit.so");
    std::unique_ptr<GNUDPServerImp> server(factory.NewUDPServer(nullptr));
    EXPECT_NE(nullptr, server);
    EXPECT_TRUE(factory.IsKitLoaded());
    std::unique_ptr<GNUDPServerImp> second(factory.NewUDPServer(nullptr));
    EXPECT_NE(nullptr, second);
    EXPECT_TRUE(second->Listen(0));
}

TEST(GNFrontTest, LibraryFolderReachesFactoriesMadeLater)
{
    GBasicFramework foundation; // path names need it before the layer starts
    ScratchFolder scratch;
    // The folder has to be set before GNInitialize, because the factory made by that start is the
    // one that uses it.
    GNSetLibraryFolder(GPathName((scratch / "missing").c_str()));
    GNInitialize();
    EXPECT_THROW(GNUDPClient(0, GBuffer("127.0.0.1"), 9, 1, nullptr), GNException);
    GNTerminate();

    // This is the path of the library file, not of its folder; a client must be creatable with it
    // too.
    GNSetLibraryFolder(GPathName(KitBesideProgram().c_str()));
    GNInitialize();
    EXPECT_NO_THROW(GNUDPClient(0, GBuffer("127.0.0.1"), 9, 1, nullptr));
    GNTerminate();
    // An empty path clears the setting, so that tests run later in this process don't look in this
    // place.
    GNSetLibraryFolder(GPathName());
}

// A program may name the kit's folder before anything starts; a path name
// made then would be empty, so the folder goes as native bytes.
TEST(GNFrontTest, LibraryFolderNamedBeforeTheFoundationStarts)
{
    std::string kitFile;
    {
        // The foundation runs only inside this block, just long enough to work out the path. At
        // the closing brace it stops, and the start count checked below is 0 again.
        GBasicFramework foundation;
        kitFile = KitBesideProgram();
    }
    ASSERT_EQ(0, GBasicFramework::GetStartCount());
    ScratchFolder scratch;
    const std::string missing = scratch / "missing";
    GNSetLibraryFolder(missing.c_str());
    GNInitialize();
    EXPECT_THROW(GNUDPClient(0, GBuffer("127.0.0.1"), 9, 1, nullptr), GNException);
    GNTerminate();

    const std::string kit = scratch / "kit";
    std::filesystem::create_directory(kit);
    std::filesystem::copy_file(kitFile, kit + "/libgnkit.so");
    GNSetLibraryFolder(kit.c_str());
    GNInitialize();
    EXPECT_NO_THROW(GNUDPClient(0, GBuffer("127.0.0.1"), 9, 1, nullptr));
    GNTerminate();
    GNSetLibraryFolder("");
}

TEST(GNIPWorksComponentBaseTest, KeepsTheLastTenMessages)
{
    GBasicFramework foundation;
    GNIPWorksComponentBase component;
    // The "x" shows that GetMessages replaces the text it is given: with no messages kept, the
    // result is empty and not "x".
    GString joined("x");
    component.GetMessages(joined);
    EXPECT_EQ("", Utf8(joined));

    component.AddMessage(GString("only"));
    component.GetMessages(joined);
    EXPECT_EQ("only", Utf8(joined));

    component.ClearMessages();
    // Eleven messages go into room for ten, so "1" is dropped and 2 to 11 remain, oldest first,
    // with a line break between them and none at the end.
    for (int i = 1; i <= 11; ++i)
        component.AddMessage(GString(i));
    component.GetMessages(joined);
    EXPECT_EQ("2\n3\n4\n5\n6\n7\n8\n9\n10\n11", Utf8(joined));
    component.ClearMessages();
    component.GetMessages(joined);
    EXPECT_EQ("", Utf8(joined));
}
