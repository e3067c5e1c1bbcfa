#pragma once

// For the tests of foundation start and stop: a start-step hook that fails the
// step named in gFailingStep, and a fixture that clears the hook and stops the
// foundation however often the test left it started.

#include <cstring>

#include <gtest/gtest.h>

#include "foundation/startup/GBasicFramework.h"
#include "foundation/errors/GSimpleException.h"

namespace framework_test
{
inline const char* gFailingStep = nullptr;

inline void FailNamedStep(const char* name)
{
    if (gFailingStep != nullptr && std::strcmp(name, gFailingStep) == 0)
        throw GSimpleException(2450);
}

class StartStopTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        gBasicFrameworkStartStepHookForTesting = nullptr;
        gBasicFrameworkStartStepEndHookForTesting = nullptr;
        gFailingStep = nullptr;
        while (GBasicFramework::GetStartCount() > 0)
            GBasicFramework::Terminate();
    }
};
} // namespace framework_test
