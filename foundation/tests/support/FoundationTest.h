#pragma once

// Fixture base for tests that need the foundation running (encodings, string
// manager with the built-in English tables): started once per test suite.

#include "foundation/startup/GBasicFramework.h"

#include <gtest/gtest.h>

class FoundationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GBasicFramework::Initialize(); }
    static void TearDownTestSuite() { GBasicFramework::Terminate(); }
};
