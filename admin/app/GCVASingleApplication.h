#pragma once

// The application object that lets one copy of the program run per user. The
// first copy listens on the socket "QuarlexCorvane" in the user's private
// temporary folder; a later copy finds it there, sends it a message and
// ends. Each connection carries one message, UTF-8 text ended by the close,
// at most 4 KiB, read without blocking and dropped after 5 s. Only
// "start me up" brings the activation window to the front. Without a usable
// private folder the program runs unguarded.

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLocalServer;
class QLocalSocket;

class GCVASingleApplication : public QApplication
{
    Q_OBJECT

public:
    // Limits of what a connection may hold: its bytes, its time, and how many
    // connections are read at once (more are closed at once).
    static constexpr int kMessageTimeoutMs = 5000;
    static constexpr int kMaxConnections = 32;

    GCVASingleApplication(int& argc, char** argv);
    ~GCVASingleApplication() override;

    // Whether another copy was running when this one started.
    bool isRunning() const { return mRunning; }
    // Sends the text to the running copy; true once every byte is written
    // within timeoutMs (no answer is awaited). False when no copy runs or
    // the text is longer than a message may be.
    bool sendMessage(const QString& message, int timeoutMs = 5000);

    // The window that "start me up" un-minimises, raises and activates when
    // activateOnMessage is set.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const { return mWindow; }

    // The socket's path; empty when the program runs unguarded.
    const QString& socketPath() const { return mSocketPath; }

public slots:
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private:
    void Guard();
    bool ConnectsToRunningCopy() const;
    void AcceptConnections();
    void ReadConnection(QLocalSocket* socket);
    void Deliver(const QString& text);

    QString mSocketPath;
    bool mRunning = false;
    QLocalServer* mServer = nullptr;
    int mConnections = 0;
    QPointer<QWidget> mWindow;
    bool mActivateOnMessage = false;
};
