/*
 * Tests the start of the admin program and its process-wide handlers at two levels. Whole runs of
 * the program go through RunProgram, which gathers exit code, crash state and output; the command
 * line, the idle ticks and the Qt message handler are also called directly. A fatal message ends
 * its process, so that case runs in a child: the test program starts itself with QC_TEST_CHILD
 * set, and the function registered under that name runs instead of the tests.
 */
#include "AdminToolFixture.h"

#include "admin/app/GCVAApplication.h"

#include "support/QtTestMain.h"

#include "foundation/core/GEmptyMessage.h"
#include "foundation/core/GReceiver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kProgram = QC_ADMIN_PROGRAM;

// The defaults are what a run that did not finish reports: exit code -1, no crash, no output.
struct ProgramRun
{
    int mExitCode = -1;
    bool mCrashed = false;
    std::string mOut;
};

ProgramRun RunProgram(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    // Also false when the program could not be started. The kill and the second wait keep the
    // QProcess from being destroyed while its program still runs.
    if (!process.waitForFinished(30000))
    {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.mExitCode = process.exitCode();
    run.mCrashed = process.exitStatus() == QProcess::CrashExit;
    run.mOut = process.readAllStandardOutput().toStdString();
    return run;
}

// Only the beginning of the help text. The tests compare it as a prefix, since more lines about
// options follow.
std::string ExpectedUsage()
{
    return "Usage: -h\n        Help - print this information.\n"
           "       -c :show console (Windows only).\n";
}

// A fatal Qt message, written to standard output.
int FatalChild(int, char**)
{
    // Sends the dump to standard output, where the parent can read it.
    GDump::gDump.SetStdoutOutput(true);
    GDump::gDump.SetDumpLevel(3);
    QtMessageToDump(QtFatalMsg, QMessageLogContext(), QStringLiteral("the end"));
    // Reached only if the fatal message did not end the process; the parent then sees a normal
    // exit and fails.
    return 0;
}
// Registered while globals are initialised, so the name is known before main runs.
const bool gFatalChild = RegisterQtTestChild("fatal", FatalChild);

class SignalRecorder : public GReceiver<GEmptyMessage>
{
public:
    SignalRecorder()
    {
        Listen(100);
        Listen(101);
    }
    void Receive(int32_t signalID, const GEmptyMessage&) override { mSignals.push_back(signalID); }
    std::vector<int> mSignals;
};

// Calls the timer handler directly, so the ticks need neither an event loop nor real time.
class Ticker : public BasicFrameworkIdleGenerator
{
public:
    void Tick() { timerEvent(nullptr); }
};

using GCVAApplicationDumpTest = AdminToolTest;
} // namespace

TEST(GCVAApplicationProgramTest, HelpPrintsTheUsageAndEnds)
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The second list shows that -dl takes the "5" as its value and that reading goes on to -h.
    for (const QStringList& arguments : {QStringList{"-h"}, QStringList{"-dl", "5", "-h"}})
    {
        const ProgramRun run = RunProgram(kProgram, arguments, environment);
        EXPECT_EQ(0, run.mExitCode) << arguments.join(' ').toStdString();
        EXPECT_FALSE(run.mCrashed);
        // rfind with position 0 looks only at the start of the text, so a result of 0 means the
        // output begins with the usage.
        EXPECT_EQ(0u, run.mOut.rfind(ExpectedUsage(), 0)) << run.mOut;
        EXPECT_NE(std::string::npos, run.mOut.find("\n       -dl: level of information logged.")) << run.mOut;
    }
}

TEST(GCVAApplicationProgramTest, UnknownPartsAreReportedAndSkipped)
{
    const ProgramRun run = RunProgram(kProgram, {"-x", "-h"}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(0, run.mExitCode);
    // The notice comes before the usage because the parts are handled in the order given.
    EXPECT_EQ(0u, run.mOut.rfind("An invalid part has been ignored: -x\n" + ExpectedUsage(), 0)) << run.mOut;
}

TEST(GCVAApplicationCommandLineTest, Parts)
{
    struct Case
    {
        std::vector<const char*> mArguments;
        int mExitCode;
        std::string mOut;
    };
    // Without -h the result is -1. The first entry is the program's own name and is not reported,
    // as the last case shows; in the second, the "2" belongs to -dl and only "extra" is left over.
    const Case cases[] = {
        {{"QuarlexCorvane", "-x"}, -1, "An invalid part has been ignored: -x\n"},
        {{"QuarlexCorvane", "-dl", "2", "extra"}, -1, "An invalid part has been ignored: extra\n"},
        {{"QuarlexCorvane"}, -1, ""},
    };
    for (const Case& c : cases)
    {
        GTable<GString> arguments;
        for (const char* argument : c.mArguments)
            arguments.Append(GString(argument));
        std::ostringstream out;
        EXPECT_EQ(c.mExitCode, ProcessCommandLine(arguments, out));
        EXPECT_EQ(c.mOut, out.str());
    }
    // The dump level is shared by the whole process and a case above passed -dl 2, so a definite
    // level is set here.
    GDump::gDump.SetDumpLevel(3);
    EXPECT_TRUE(IsCommandLineOption(GString("-h")));
    EXPECT_TRUE(IsCommandLineOption(GString("-dl")));
    EXPECT_FALSE(IsCommandLineOption(GString("-x")));
    EXPECT_FALSE(IsCommandLineOption(GString("5")));
}

TEST(GCVAApplicationIdleTest, FifthTickSendsSlowIdleFirst)
{
    SignalRecorder recorder;
    Ticker ticker;
    for (int tick = 0; tick < 10; ++tick)
        ticker.Tick();
    // Ten ticks give twelve signals: 101 on every tick, and on the fifth and tenth a 100 just
    // before it.
    EXPECT_EQ((std::vector<int>{101, 101, 101, 101, 100, 101, 101, 101, 101, 101, 100, 101}),
              recorder.mSignals);
}

TEST_F(GCVAApplicationDumpTest, QtMessagesGoToTheDump)
{
    const QMessageLogContext context;
    QtMessageToDump(QtDebugMsg, context, "d");
    QtMessageToDump(QtWarningMsg, context, QString::fromUtf8("w\xC3\xA9"));
    QtMessageToDump(QtCriticalMsg, context, "c");
    QtMessageToDump(QtInfoMsg, context, "i");
    EXPECT_EQ("..... Qt debug message: d\n..... Qt warning message: w\xC3\xA9\n..... Qt critical message: c\n"
              "..... Qt info message: i\n",
              mDump->GetText());
    // At level 3 the debug and info lines stay out.
    mDump->Clear();
    // Warnings still pass at this level, so the dump holds one line out of three.
    GDump::gDump.SetDumpLevel(3);
    QtMessageToDump(QtDebugMsg, context, "d");
    QtMessageToDump(QtInfoMsg, context, "i");
    QtMessageToDump(QtWarningMsg, context, "w");
    EXPECT_EQ("..... Qt warning message: w\n", mDump->GetText());
}

TEST(GCVAApplicationFatalTest, FatalMessageIsWrittenThenAborts)
{
    ASSERT_TRUE(gFatalChild);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QC_TEST_CHILD", "fatal");
    const ProgramRun run = RunProgram(QCoreApplication::applicationFilePath(), {}, environment);
    // An abort ends the process by a signal, which QProcess reports as a crash and not as an exit
    // code.
    EXPECT_TRUE(run.mCrashed);
    // Finding the text shows that it had left the process before the abort; anything still
    // buffered would be lost.
    EXPECT_NE(std::string::npos, run.mOut.find("..... Qt fatal message: the end\n")) << run.mOut;
}
