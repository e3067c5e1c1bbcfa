#pragma once

// The non-visual core of the About box: runs long actions (the support
// report) on the process's one action thread, keeps the last report, tells
// its receiver when an action is done and calls the change listeners after an
// action that changed something. Lives on the GUI thread; must outlive a
// running action.

#include <QDir>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

class GabtAboutTool : public QObject
{
    Q_OBJECT

public:
    using Action = void (*)(GabtAboutTool*);
    using ChangeListener = void (*)();

    explicit GabtAboutTool(const std::string& dataFolder);
    ~GabtAboutTool() override;

    // Starts the action on the action thread; false, with nothing changed,
    // while any action of the process runs. With a receiver and a slot
    // (Qt's SLOT() form), ActionDone is connected to it.
    bool RunAction(Action action, const QObject* receiver, const char* slot);
    bool StartSupportInfoAction(const QObject* receiver, const char* slot);

    const QString& GetSupportInfo() const { return mSupportInfo; }
    bool WasChanged() const { return mChanged; }
    const QDir& GetDataFolder() const { return mDataFolder; }

    void AddChangeListener(ChangeListener listener);
    // Removes the first entry of the listener.
    void RemoveChangeListener(ChangeListener listener);

    // The support action: the registered provider's long report, or the
    // text of the error that ended it.
    static void GenerateSupportInfo(GabtAboutTool* tool);

    // For actions, on the action thread.
    void SetSupportInfo(const QString& text) { mSupportInfo = text; }
    void SetChanged() { mChanged = true; }

signals:
    void ActionDone();

private slots:
    void HandleActionDone();

private:
    QDir mDataFolder;
    QString mSupportInfo;
    bool mChanged = false;
    std::vector<ChangeListener> mChangeListeners;
};
