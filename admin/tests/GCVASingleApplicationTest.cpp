/*
 * Tests that one copy of the program runs per runtime folder and that later copies pass it their
 * message through a local socket. The copies are real processes: Child starts this test program
 * again with QC_TEST_CHILD set, which runs InstanceChild, and the two sides talk in lines on
 * standard output. A child's first line tells its role, "primary", "running" or "unguarded", and a
 * first copy then adds one line per message. Closing a child's standard input is the signal to
 * quit. Each test has a runtime folder of its own, so sockets of different tests do not meet.
 */
#include "admin/app/GCVASingleApplication.h"

#include "foundation/startup/GBasicFramework.h"
#include "support/QtTestMain.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace
{

// ---------------------------------------------------------------- the child

void Say(const QString& line)
{
    // The newline and the flush are both needed: output to a pipe is buffered, and the parent
    // reads whole lines only.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// A copy of the program: a second copy sends QC_MESSAGE (default
// "start me up") and ends; the first shows a minimised window and reports
// each message until its standard input closes.
int InstanceChild(int argc, char** argv)
{
    // Declared before the application, so it is destroyed after it.
    GBasicFramework foundation;
    GCVASingleApplication application(argc, argv);
    if (application.isRunning())
    {
        const char* message = std::getenv("QC_MESSAGE");
        const bool sent = application.sendMessage(QString::fromUtf8(message ? message : "start me up"), 10);
        Say(QString("running sent=%1").arg(sent ? 1 : 0));
        return 0;
    }
    QWidget window;
    window.showMinimized();
    // The window starts minimised, so a later minimized=0 can only come from the application
    // having brought it up.
    application.setActivationWindow(&window, true);
    QObject::connect(&application, &GCVASingleApplication::messageReceived,
                     [&window](const QString& text) {
                         // Reads the window's state at the moment the signal arrives. The tests
                         // expect 0 for "start me up", so the window must be restored before the
                         // signal is sent.
                         Say(QString("message:%1 minimized=%2").arg(text).arg(window.isMinimized() ? 1 : 0));
                     });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated,
                     [&application, &input]
                     {
                         char buffer[256];
                         // A result of 0 is the end of input and a negative one an error; both end
                         // the copy. Bytes that do arrive are read and ignored.
                         if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                         {
                             // A closed pipe stays readable, so an enabled notifier would keep
                             // firing until the loop ends.
                             input.setEnabled(false);
                             application.quit();
                         }
                     });
    // Said only after the window and the handlers are set up, so a parent that has read this line
    // can send at once. An empty socket path means that no guard could be made.
    Say(application.socketPath().isEmpty() ? "unguarded" : "primary");
    return application.exec();
}

const bool kRegistered = RegisterQtTestChild("instance", &InstanceChild);

// ---------------------------------------------------------------- the parent

class Child
{
public:
    explicit Child(const QString& runtimeFolder, const QString& message = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QC_TEST_CHILD", "instance");
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
        // A null message leaves the variable unset, and the child uses its default; an empty but
        // non-null one would be passed on as an empty message.
        if (!message.isNull())
            environment.insert("QC_MESSAGE", message);
        mProcess.setProcessEnvironment(environment);
        // Errors go straight to the parent's own error output, so they cannot mix with the lines
        // the tests compare.
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    ~Child()
    {
        // Finish or Kill may already have ended the process. Otherwise it gets the chance to quit
        // by itself before it is killed, so that a failed test leaves no copy behind.
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(30000))
        {
            mProcess.kill();
            mProcess.waitForFinished(30000);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The next line that starts with prefix (skipping others); empty when
    // none comes within the time.
    QString WaitForLine(const QString& prefix, int timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        for (;;)
        {
            // Only complete lines are taken; chopped(1) removes the newline.
            while (mProcess.canReadLine())
                mLines.append(QString::fromUtf8(mProcess.readLine()).chopped(1));
            // Lines that do not match are passed over for good: a later call with another prefix
            // starts behind them. Lines() still returns them.
            for (; mNext < mLines.size(); ++mNext)
            {
                if (mLines[mNext].startsWith(prefix))
                    return mLines[mNext++];
            }
            // Fails on a timeout and also when the child has ended, so the last lines may already
            // be waiting. They are collected once more, and the search goes on if there are any;
            // the empty result comes only when nothing new is left.
            if (deadline.hasExpired() ||
                !mProcess.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            {
                while (mProcess.canReadLine())
                    mLines.append(QString::fromUtf8(mProcess.readLine()).chopped(1));
                if (mNext < mLines.size())
                    continue;
                return QString();
            }
        }
    }
    // Every line so far.
    QStringList Lines()
    {
        while (mProcess.canReadLine())
            mLines.append(QString::fromUtf8(mProcess.readLine()).chopped(1));
        return mLines;
    }
    // Closes the child's input (a first copy then quits) and waits.
    int Finish()
    {
        mProcess.closeWriteChannel();
        // Must not be skipped before the exit code is read. Lines() then collects what the child
        // wrote while it was ending.
        EXPECT_TRUE(mProcess.waitForFinished(30000));
        Lines();
        // A child that crashed gives -1, so it cannot be mistaken for one that ended with 0.
        return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    }
    void Kill()
    {
        ::kill(static_cast<pid_t>(mProcess.processId()), SIGKILL);
        // SIGKILL cannot be caught, so the child has no chance to remove its socket file.
        mProcess.waitForFinished(30000);
    }

private:
    QProcess mProcess;
    QStringList mLines;
    // Index of the first line that WaitForLine has not yet looked at.
    qsizetype mNext = 0;
};

class SingleApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int sCount = 0;
        mFolder = QString::fromStdString(QtTestHomeFolder()) + QString("/run-%1").arg(++sCount);
        // Mode 0700, readable by its owner alone, as a private runtime folder has to be. mkdir
        // fails on a folder that exists, so leftovers are noticed.
        ASSERT_EQ(::mkdir(QFile::encodeName(mFolder).constData(), 0700), 0);
    }
    QString SocketPath() const { return mFolder + "/QuarlexCorvane"; }

    // A connection to the first copy that sends nothing yet.
    std::unique_ptr<QLocalSocket> Connect() const
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(SocketPath());
        // EXPECT and not ASSERT, because ASSERT needs a function that returns nothing.
        EXPECT_TRUE(socket->waitForConnected(10000));
        return socket;
    }
    // Waits until the first copy has closed the connection; false when it
    // has not within 30 s.
    static bool WaitUntilClosed(QLocalSocket& socket)
    {
        const QDeadlineTimer deadline(30000);
        // Waits in steps of 100 ms so that the deadline is checked in between; the call also lets
        // the socket notice the close without an event loop.
        while (socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
            socket.waitForDisconnected(100);
        return socket.state() == QLocalSocket::UnconnectedState;
    }

    // Sends raw bytes as another copy would, and closes.
    void SendRaw(const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(SocketPath());
        ASSERT_TRUE(socket.waitForConnected(10000));
        socket.write(bytes);
        // Writes everything out before closing. The state is checked too, because the first copy
        // may close the connection early and the rest could then never be sent.
        while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState)
            socket.waitForBytesWritten(10000);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState)
            socket.waitForDisconnected(10000);
    }

    QString mFolder;
};

bool IsSocket(const QString& path)
{
    struct stat status;
    // lstat does not follow links, so a link to a socket does not count as one.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode);
}

TEST_F(SingleApplicationTest, ASecondCopySeesTheFirstRunningAndStartsItUp)
{
    Child first(mFolder);
    // An empty prefix matches any line, so this takes the very next one, the child's role.
    ASSERT_EQ(first.WaitForLine(""), "primary");
    EXPECT_TRUE(IsSocket(SocketPath()));

    Child other(mFolder, "hello");
    EXPECT_EQ(other.WaitForLine(""), "running sent=1");
    EXPECT_EQ(other.Finish(), 0);
    // Another text is a message, but does not bring the window up.
    EXPECT_EQ(first.WaitForLine("message:"), "message:hello minimized=1");

    Child second(mFolder);
    EXPECT_EQ(second.WaitForLine(""), "running sent=1");
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_EQ(first.WaitForLine("message:"), "message:start me up minimized=0");

    // A first copy that ends removes its socket; the next copy is first.
    EXPECT_EQ(first.Finish(), 0);
    EXPECT_FALSE(QFile::exists(SocketPath()));
    Child next(mFolder);
    EXPECT_EQ(next.WaitForLine(""), "primary");
}

TEST_F(SingleApplicationTest, TheSocketOfAKilledCopyIsReplaced)
{
    Child first(mFolder);
    ASSERT_EQ(first.WaitForLine(""), "primary");
    first.Kill();
    // The file is still there although nobody listens on it, so a new copy cannot judge by its
    // presence alone.
    ASSERT_TRUE(IsSocket(SocketPath()));

    Child second(mFolder);
    ASSERT_EQ(second.WaitForLine(""), "primary");
    Child third(mFolder);
    EXPECT_EQ(third.WaitForLine(""), "running sent=1");
    EXPECT_EQ(second.WaitForLine("message:"), "message:start me up minimized=0");
}

TEST_F(SingleApplicationTest, OfFourCopiesStartedAtOnceOneIsFirst)
{
    std::vector<std::unique_ptr<Child>> copies;
    // All four are started before any line is read, so they compete for the first place.
    for (int i = 0; i < 4; ++i)
        copies.push_back(std::make_unique<Child>(mFolder));
    Child* primary = nullptr;
    int running = 0;
    for (const auto& copy : copies)
    {
        const QString line = copy->WaitForLine("");
        if (line == "primary")
        {
            EXPECT_EQ(primary, nullptr) << "two first copies";
            primary = copy.get();
        }
        else
        {
            EXPECT_EQ(line, "running sent=1");
            ++running;
        }
    }
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ(running, 3);
    // One message from each of the three others. They are identical, so the order of arrival does
    // not matter.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(primary->WaitForLine("message:"), "message:start me up minimized=0");
}

TEST_F(SingleApplicationTest, MessagesThatAreTooLongInvalidOrEmptyAreDropped)
{
    Child first(mFolder);
    ASSERT_EQ(first.WaitForLine(""), "primary");

    // 5 KiB: the first copy closes the connection before the sender does.
    const std::unique_ptr<QLocalSocket> big = Connect();
    // 5 × 1024 = 5120 bytes, more than is accepted. The 4096 bytes sent below still pass.
    big->write(QByteArray(5 * 1024, 'x'));
    EXPECT_TRUE(WaitUntilClosed(*big));

    // The byte FF does not occur in valid UTF-8, so the whole message is dropped although readable
    // text follows.
    SendRaw(QByteArray("\xff start me up"));
    SendRaw(QByteArray());
    SendRaw(QByteArray(4096, 'b'));
    // WaitForLine returns the next message line, so getting this one first shows that the three
    // sent before it were dropped.
    EXPECT_EQ(first.WaitForLine("message:"), "message:" + QString(4096, 'b') + " minimized=1");
    SendRaw(QByteArray("start me up"));
    EXPECT_EQ(first.WaitForLine("message:"), "message:start me up minimized=0");
    EXPECT_EQ(first.Finish(), 0);
    // Counted after the end of the first copy, when no late line can follow: of five sends two
    // were reported.
    EXPECT_EQ(first.Lines().filter("message:").size(), 2);
}

TEST_F(SingleApplicationTest, AnIdlePeerNeverStallsTheFirstCopy)
{
    Child first(mFolder);
    ASSERT_EQ(first.WaitForLine(""), "primary");
    const std::unique_ptr<QLocalSocket> idle = Connect();

    // While the idle peer holds its connection, another copy gets through.
    Child second(mFolder);
    EXPECT_EQ(second.WaitForLine(""), "running sent=1");
    EXPECT_EQ(first.WaitForLine("message:"), "message:start me up minimized=0");
    EXPECT_EQ(idle->state(), QLocalSocket::ConnectedState);

    // The idle connection is dropped after its time, without a message.
    EXPECT_TRUE(WaitUntilClosed(*idle));
    EXPECT_EQ(first.Finish(), 0);
    // Only the second copy's message is there; dropping the idle connection was not reported as an
    // empty one.
    EXPECT_EQ(first.Lines().filter("message:").size(), 1);
}

TEST_F(SingleApplicationTest, ConnectionsBeyondTheBoundAreClosedAtOnce)
{
    Child first(mFolder);
    ASSERT_EQ(first.WaitForLine(""), "primary");
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // Fills the bound exactly with connections that send nothing, so the next one is the first
    // beyond it.
    for (int i = 0; i < GCVASingleApplication::kMaxConnections; ++i)
        idle.push_back(Connect());
    const std::unique_ptr<QLocalSocket> extra = Connect();
    EXPECT_TRUE(WaitUntilClosed(*extra));
    // The bounded ones were still being read meanwhile.
    int connected = 0;
    for (const auto& socket : idle)
    {
        // No event loop runs here, so without this call a socket would not notice a close and
        // would still say it is connected.
        socket->waitForReadyRead(0);
        connected += socket->state() == QLocalSocket::ConnectedState ? 1 : 0;
    }
    EXPECT_EQ(connected, GCVASingleApplication::kMaxConnections);

    // Once they are dropped, a message gets through again.
    for (const auto& socket : idle)
        EXPECT_TRUE(WaitUntilClosed(*socket));
    Child second(mFolder);
    EXPECT_EQ(second.WaitForLine(""), "running sent=1");
    EXPECT_EQ(first.WaitForLine("message:"), "message:start me up minimized=0");
}

TEST_F(SingleApplicationTest, WithoutAPrivateFolderEachCopyRunsUnguarded)
{
    // The runtime folder is a file here, and a folder of another user below.
    const QString file = mFolder + "/not-a-folder";
    {
        QFile plain(file);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    // A socket path must fit in 108 bytes.
    const QString deep = mFolder + "/" + QString(120, 'd');
    ASSERT_EQ(::mkdir(QFile::encodeName(deep).constData(), 0700), 0);
    QStringList folders{file, deep};
    // Only root may give a folder to another user, so this case is left out otherwise. Root could
    // write into the folder regardless of its mode, so the refusal must come from the owner.
    if (::geteuid() == 0)
    {
        const QString foreign = mFolder + "/foreign";
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        folders.append(foreign);
    }
    for (const QString& folder : folders)
    {
        SCOPED_TRACE(folder.toStdString());
        Child first(folder);
        Child second(folder);
        EXPECT_EQ(first.WaitForLine(""), "unguarded");
        // The second copy starts while the first is alive and still does not report it as running:
        // without a usable folder the two do not know of each other.
        EXPECT_EQ(second.WaitForLine(""), "unguarded");
        EXPECT_FALSE(QFile::exists(folder + "/QuarlexCorvane"));
    }
}

} // namespace
