#pragma once

#include <QDialog>
#include <QString>

#include "foundation/core/GObserverT.h"
#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <cstdint>

class GQUIVisibleStateSubject;
class QSplitter;

// The base of every dialog and tool window: a modal kind fixed at
// construction, announcement of modal runs and modeless windows through the
// layer's callbacks, the window's geometry and splitter states kept per class
// in the window-geometry file (first shown centred on the cursor's screen),
// and open popups closed when the window moves or changes state.
class GQUIWindow : public QDialog
{
    Q_OBJECT

public:
    enum Kind : uint8_t
    {
        kModeless = 0,
        kModal = 1,
    };

    GQUIWindow(const GString& title, uint8_t kind, QWidget* parent = nullptr);
    ~GQUIWindow() override;

    int exec() override;

    void SetSaveGeometry(bool on);
    // The splitter's object name is part of its key.
    void AddSplitter(QSplitter* splitter);
    void RemoveSplitter(QSplitter* splitter);
    // Windows of one class that need separate geometries use suffixes.
    void SetGeometryKey(const GString& suffix);
    void ReapplyGeometry();
    // Null detaches the window from its subject.
    void SetVisibleStateSubject(GQUIVisibleStateSubject* subject);

public slots:
    void show();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class VisibleStateConnector;

    void Announce();
    void EndAnnouncement();
    void ShowAndActivate();
    void UpdateVisibleFlag();
    QString GetGeometryKey() const;
    void SaveGeometryState();
    void RestoreGeometryState();
    void SaveSplitterState(QSplitter* splitter);
    static void ClosePopups();

    uint8_t mKind;
    bool mAnnounced = false;
    // The end of an announcement names the window its start named, even when
    // Qt made a new native window for the modal run in between.
    WId mAnnouncedWindow = 0;
    VisibleStateConnector* mConnector = nullptr;
    QString mSettingsPath;
    QString mClassKey;
    QString mKeySuffix;
    GTable<QSplitter*> mSplitters;
    bool mSaveGeometry = true;
};
