/*
 * Opens a small test library through PLinuxModule, resolves and calls one of its functions, closes
 * it again, and checks that bad paths and a null handle give null.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "foundation/files/GPathName.h"
#include "foundation/platform/linux/PLinuxModule.h"
#include "support/PathTestSupport.h"

TEST(PLinuxModule, LoadsLooksUpAndCloses)
{
    void* handle = PLinuxModule::Open(pathtest::P(QC_TEST_MODULE_PATH));
    ASSERT_NE(handle, nullptr);
    using Answer = int (*)();
    Answer answer = reinterpret_cast<Answer>(PLinuxModule::GetSymbol(handle, "QCTestModuleAnswer"));
    // Asserted rather than expected, because the next line calls through this pointer and a null
    // one would crash the whole test program.
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(PLinuxModule::GetSymbol(handle, "NoSuchSymbol"), nullptr);
    // Local binding: the library's symbols are not visible globally.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "QCTestModuleAnswer"), nullptr);
    EXPECT_EQ(PLinuxModule::Close(handle), 0);
}

TEST(PLinuxModule, MissingLibrariesGiveNull)
{
    EXPECT_EQ(PLinuxModule::Open(pathtest::P("/nonexistent/libnothing.so")), nullptr);
    EXPECT_EQ(PLinuxModule::Open(GPathName()), nullptr);
    // A file that is no library.
    EXPECT_EQ(PLinuxModule::Open(pathtest::P("/proc/self/status")), nullptr);
    EXPECT_EQ(PLinuxModule::GetSymbol(nullptr, "x"), nullptr);
}
