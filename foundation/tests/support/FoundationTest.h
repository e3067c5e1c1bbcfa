#pragma once

// The foundation (encodings, string manager with the built-in English tables,
// file kinds) running for tests: FoundationTest starts it once per test
// suite; FoundationEnvironment, registered with
// ::testing::AddGlobalTestEnvironment, once for the whole test program. A
// test that needs it for a narrower span holds a GBasicFramework object.

#include "foundation/startup/GBasicFramework.h"

#include <gtest/gtest.h>

class FoundationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GBasicFramework::Initialize(); }
    static void TearDownTestSuite() { GBasicFramework::Terminate(); }
};

class FoundationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(GBasicFramework::Initialize()); }
    void TearDown() override { GBasicFramework::Terminate(); }
};
