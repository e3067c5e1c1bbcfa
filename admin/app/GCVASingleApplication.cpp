/*
 * Settles during construction whether this copy is the first: Guard either finds an answering
 * socket and sets mRunning, or listens itself. A later copy then only needs sendMessage. In the
 * first copy the event loop drives each connection from AcceptConnections through ReadConnection
 * to Deliver, which may raise the window and emits the text. When Guard cannot do its work it
 * leaves mSocketPath empty and mRunning false, and the program runs on its own.
 */
#include "admin/app/GCVASingleApplication.h"

#include "admin/app/GCVASingleInstanceMessage.h"
#include "foundation/errors/GException.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"
#include "foundation/system/GDumpStream.h"
#include "foundation/text/GStdStringBridge.h"
#include "foundation/text/GUTF8Encoding.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <memory>
#include <ostream>

namespace
{

const char kSocketName[] = "QuarlexCorvane";
// How long a starting copy waits for another one that is setting up its
// socket, and for a running copy to take its connection.
const int kLockWaitMs = 5000;
const int kConnectMs = 1000;

} // namespace

GCVASingleApplication::GCVASingleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    Guard();
}

GCVASingleApplication::~GCVASingleApplication() = default;

void GCVASingleApplication::Guard()
{
    GPathName folder;
    try
    {
        folder = GFileSystem::GetSpecialFolder(GSpecialFolder::kTemporary);
    }
    catch (const GException& exception)
    {
        GDump::gDump << "Single instance: no private temporary folder ("
                     << ToStdString(exception.GetMessageText(), GUTF8Encoding::GetInstance())
                     << "), running unguarded" << std::endl;
        return;
    }
    if (folder.IsEmpty())
    {
        GDump::gDump << "Single instance: no private temporary folder, running unguarded" << std::endl;
        return;
    }
    const QString base = QFile::decodeName(QByteArray::fromStdString(ToStdString(folder)));
    mSocketPath = base + u'/' + QLatin1String(kSocketName);
    // A first look without the lock lets a later copy finish quickly in the usual case.
    if (ConnectsToRunningCopy())
    {
        mRunning = true;
        return;
    }
    // Starting copies take turns: each looks again under the lock, so only
    // the first of them listens, and a socket left by a killed copy is
    // replaced only when nobody answers on it.
    QLockFile lock(base + u'/' + QLatin1String(kSocketName) + QLatin1String(".lock"));
    // Held until Guard returns. By then this copy listens or has given up, so the next one in line
    // gets a true answer from its second look.
    if (!lock.tryLock(kLockWaitMs))
    {
        GDump::gDump << "Single instance: the lock file cannot be taken, running unguarded" << std::endl;
        mSocketPath.clear();
        return;
    }
    if (ConnectsToRunningCopy())
    {
        mRunning = true;
        return;
    }
    // A socket file left behind would make listen() fail. Removing it is right only here, under
    // the lock and after nobody answered.
    QLocalServer::removeServer(mSocketPath);
    mServer = new QLocalServer(this);
    if (!mServer->listen(mSocketPath))
    {
        GDump::gDump << "Single instance: cannot listen on " << mSocketPath.toStdString() << " ("
                     << mServer->errorString().toStdString() << "), running unguarded" << std::endl;
        delete mServer;
        mServer = nullptr;
        mSocketPath.clear();
        return;
    }
    connect(mServer, &QLocalServer::newConnection, this, &GCVASingleApplication::AcceptConnections);
}

// The probe connects and closes without sending; the running copy sees an empty message, for which
// Finish gives no text, so nothing is delivered.
bool GCVASingleApplication::ConnectsToRunningCopy() const
{
    QLocalSocket socket;
    socket.connectToServer(mSocketPath);
    return socket.waitForConnected(kConnectMs);
}

bool GCVASingleApplication::sendMessage(const QString& message, int timeoutMs)
{
    if (!mRunning)
        return false;
    const QByteArray bytes = message.toUtf8();
    if (bytes.size() > GCVASingleInstanceMessage::kMaxBytes)
        return false;
    // One deadline covers connecting and writing: of 10 ms, a connect that takes 4 leaves 6 for
    // the bytes.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(mSocketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    if (socket.write(bytes) != bytes.size())
        return false;
    socket.flush();
    while (socket.bytesToWrite() > 0)
    {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    // The close marks the end of the message; no length is sent.
    socket.disconnectFromServer();
    return true;
}

void GCVASingleApplication::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    // A QPointer, so it turns null when the window is destroyed and activateWindow then does
    // nothing.
    mWindow = window;
    mActivateOnMessage = activateOnMessage;
}

void GCVASingleApplication::activateWindow()
{
    if (mWindow == nullptr)
        return;
    // Clears only the minimised flag, so a maximised window stays maximised.
    mWindow->setWindowState(mWindow->windowState() & ~Qt::WindowMinimized);
    mWindow->raise();
    mWindow->activateWindow();
}

void GCVASingleApplication::AcceptConnections()
{
    // One newConnection signal may stand for several waiting connections, so all are taken.
    while (QLocalSocket* socket = mServer->nextPendingConnection())
    {
        if (mConnections >= kMaxConnections)
        {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ReadConnection(socket);
    }
}

void GCVASingleApplication::ReadConnection(QLocalSocket* socket)
{
    ++mConnections;
    // The count falls when the socket is really deleted, so a finished connection keeps its place
    // until deleteLater takes effect.
    connect(socket, &QObject::destroyed, this, [this] { --mConnections; });
    // Qt reads no more than one byte past the limit from the peer.
    socket->setReadBufferSize(GCVASingleInstanceMessage::kMaxBytes + 1);

    struct Connection
    {
        GCVASingleInstanceMessage message;
        bool finished = false;
    };
    auto state = std::make_shared<Connection>();
    auto finish = [this, socket, state](bool closedByPeer)
    {
        if (state->finished)
            return;
        // Set before abort(), which can emit disconnected and so enter finish again; the flag also
        // makes a later timeout harmless.
        state->finished = true;
        socket->abort();
        socket->deleteLater();
        if (!closedByPeer)
            return;
        if (const std::optional<QString> text = state->message.Finish())
            Deliver(*text);
    };
    auto read = [socket, state]
    {
        while (socket->bytesAvailable() > 0)
        {
            // Asks for one byte more than fits, so that excess shows: with 4000 bytes held, Room()
            // is 96, and a read of 97 makes Append refuse the message.
            const QByteArray bytes = socket->read(state->message.Room() + 1);
            if (bytes.isEmpty() || !state->message.Append(bytes))
                return false;
        }
        return true;
    };
    connect(socket, &QLocalSocket::readyRead, this,
            [read, finish]
            {
                if (!read())
                    finish(false);
            });
    connect(socket, &QLocalSocket::disconnected, this,
            [read, finish]
            {
                // Takes what was still buffered at the close. The result may be ignored, as Finish
                // gives nothing for a message that grew too long.
                read();
                finish(true);
            });
    // Counts from the connection's start, however steadily bytes arrive; with the socket as
    // context, the timer goes when the socket does.
    QTimer::singleShot(kMessageTimeoutMs, socket, [finish] { finish(false); });
    // The peer may have written and closed before the connection was taken.
    if (socket->bytesAvailable() > 0 && !read())
        finish(false);
    else if (socket->state() != QLocalSocket::ConnectedState)
        finish(true);
}

void GCVASingleApplication::Deliver(const QString& text)
{
    if (GCVASingleInstanceMessage::IsActivationRequest(text) && mActivateOnMessage)
        activateWindow();
    emit messageReceived(text);
}
