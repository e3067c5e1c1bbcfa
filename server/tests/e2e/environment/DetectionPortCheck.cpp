// Linked into each program whose tests run the real server, which always
// binds the detection port: where such a test has no network namespace of
// its own and another program holds that port, every test of the program is
// skipped with the reason.

#include "support/DetectionPorts.h"

#include <iostream>
#include <string>

#include <gtest/gtest.h>

namespace
{
class DetectionPortCheck : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const std::string why = detection_ports::WhyTaken({detection_ports::kServer});
        if (why.empty())
            return;
        // GoogleTest counts the tests that a skip here leaves out as passed;
        // the mark tells CTest they were skipped.
        std::cout << "[  SKIPPED ] every test of this program: " << why << std::endl;
        GTEST_SKIP() << why;
    }
};

[[maybe_unused]] ::testing::Environment* const gDetectionPortCheck =
    ::testing::AddGlobalTestEnvironment(new DetectionPortCheck);
} // namespace
