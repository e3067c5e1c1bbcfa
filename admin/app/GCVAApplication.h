#pragma once

// The administration application's object, its start-up and the pieces
// around it: the timer that sends the foundation's idle signals, the
// handler that writes Qt's messages to the dump stream and the command
// line.

#include "admin/app/GCVASingleApplication.h"

#include "qtui/core/GQUINativeLookingApplication.h"

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <QTimer>
#include <QtGlobal>

#include <ostream>

// Sends signal 101 on every tick and signal 100, just before it, on every
// fifth.
class BasicFrameworkIdleGenerator : public QTimer
{
public:
    using QTimer::QTimer;
    ~BasicFrameworkIdleGenerator() override;

    static constexpr int kIntervalMs = 200;
    static constexpr int kTicksPerSlowIdle = 5;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    int mTicks = 0;
};

class GCVAApplication : public GQUINativeLookingApplication<GCVASingleApplication>
{
public:
    GCVAApplication(int& argc, char** argv);
    ~GCVAApplication() override;

    BasicFrameworkIdleGenerator* GetIdleGenerator() const { return mIdleGenerator; }

private:
    BasicFrameworkIdleGenerator* mIdleGenerator = nullptr;
};

// Qt's message handler: one dump line per message; a fatal message aborts.
void QtMessageToDump(QtMsgType type, const QMessageLogContext& context, const QString& text);
// "-h" and the debug options.
bool IsCommandLineOption(const GString& argument);
// Shows the main window when the application becomes active.
void OnApplicationStateChanged(Qt::ApplicationState state);

// The command line: writes the usage or the ignored parts to out. Returns
// the exit code when the program ends here ("-h"), else -1.
int ProcessCommandLine(const GTable<GString>& arguments, std::ostream& out);

// The whole program; returns its exit code.
int RunAdministrationApplication(int argc, char** argv);
