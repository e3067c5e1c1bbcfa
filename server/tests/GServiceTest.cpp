/*
 * Checks how GService splits a command line and how it reports failure. The constructor takes out
 * its own options and turns them into an action and a run mode, leaving the other arguments for
 * the program; Run then carries out the action through overridable methods. The service also holds
 * one start of the foundation from construction to destruction.
 */
#include "server/core/GService.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/errors/GMessageID.h"
#include "foundation/errors/GSimpleException.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Plain strings let the test compare whole lists at once and print them readably on failure.
std::vector<std::string> Texts(const GTable<GString>& arguments)
{
    std::vector<std::string> texts;
    for (const GString& argument : arguments)
        texts.push_back(ToStdString(argument, GUTF8Encoding::GetInstance()));
    return texts;
}

// The first two results are independent: one pair of options sets the action, the other the run
// mode, and each keeps its default when its pair is absent.
struct OptionCase
{
    std::vector<std::string> commandLine;
    int action;
    int runMode;
    std::vector<std::string> remaining;
};

class GServiceOptionTest : public ::testing::TestWithParam<OptionCase>
{
};

TEST_P(GServiceOptionTest, TakesItsOptionsOutAndLeavesTheRest)
{
    const OptionCase& testCase = GetParam();
    // A copy, because argv needs writable characters and the parameter is const. The list must not
    // grow after the pointers are taken, since moving its strings could leave them dangling.
    std::vector<std::string> storage = testCase.commandLine;
    std::vector<char*> argv;
    for (std::string& argument : storage)
        argv.push_back(argument.data());
    // The list ends with a null pointer as in main, but the count passed below leaves it out.
    argv.push_back(nullptr);

    GService service(static_cast<int>(storage.size()), argv.data());
    EXPECT_EQ(service.GetAction(), testCase.action);
    EXPECT_EQ(service.GetRunMode(), testCase.runMode);
    EXPECT_EQ(Texts(service.GetArguments()), testCase.remaining);
}

// The program path stays first among the remaining arguments in every case, as it does in argv.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, GServiceOptionTest,
    ::testing::Values(
        OptionCase{{"/srv/prog"}, GService::kRun, GService::kDefaultMode, {"/srv/prog"}},
        OptionCase{{"/srv/prog", "-install"}, GService::kInstall, GService::kDefaultMode, {"/srv/prog"}},
        OptionCase{{"/srv/prog", "-uninstall"}, GService::kUninstall, GService::kDefaultMode, {"/srv/prog"}},
        // Of two options of one group the earlier one wins.
        OptionCase{{"/srv/prog", "-install", "-uninstall"},
                   GService::kInstall,
                   GService::kDefaultMode,
                   {"/srv/prog"}},
        OptionCase{{"/srv/prog", "-uninstall", "-install"},
                   GService::kUninstall,
                   GService::kDefaultMode,
                   {"/srv/prog"}},
        OptionCase{
            {"/srv/prog", "-service", "-noservice"}, GService::kRun, GService::kService, {"/srv/prog"}},
        OptionCase{
            {"/srv/prog", "-noservice", "-service"}, GService::kRun, GService::kNoService, {"/srv/prog"}},
        // Each occurrence goes; other arguments keep their order.
        OptionCase{{"/srv/prog", "a", "-service", "b", "-install", "c", "-service"},
                   GService::kInstall,
                   GService::kService,
                   {"/srv/prog", "a", "b", "c"}},
        // Options compare exactly.
        OptionCase{{"/srv/prog", "-Install", "--service", "-services", "-noservice"},
                   GService::kRun,
                   GService::kNoService,
                   {"/srv/prog", "-Install", "--service", "-services"}}));

// Stands in for a program whose installation fails, by throwing from the method that Run reaches
// for the install action.
class FailingInstall : public GService
{
public:
    using GService::GService;

protected:
    void OnInstall() override { throw GSimpleException(GMessageID::kInvalidPath); }
};

TEST(GServiceTest, AFailureEndsRunWithCodeOneAndTheMessageOnStandardOutput)
{
    char program[] = "/srv/prog";
    char install[] = "-install";
    char* argv[] = {program, install, nullptr};
    FailingInstall service(2, argv);
    ::testing::internal::CaptureStdout();
    // The exception must not leave Run: it comes back as the exit code, and its text followed by a
    // line break goes to standard output.
    const int result = service.Run();
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(output, "Invalid path\n");
}

TEST(GServiceTest, KeepsTheFoundationRunningForItsLifetime)
{
    // The check is for one more start than before and then for the same number again, so it holds
    // whether or not the foundation was already running.
    const int before = GBasicFramework::GetStartCount();
    {
        char program[] = "/srv/prog";
        char* argv[] = {program, nullptr};
        GService service(1, argv);
        EXPECT_EQ(GBasicFramework::GetStartCount(), before + 1);
    }
    EXPECT_EQ(GBasicFramework::GetStartCount(), before);
}
} // namespace
