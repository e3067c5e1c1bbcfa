#pragma once

// A tab of the About dialog. Its content is brought up to date once, the
// first time the tab becomes current after SetNeedsUpdate.

#include <QWidget>

class QLayout;

class GabTabBase : public QWidget
{
    Q_OBJECT

public:
    // Tab kinds.
    static constexpr int kAboutTab = 0;
    static constexpr int kSupportInfoTab = 2;

    explicit GabTabBase(QWidget* parent);

    virtual int GetTabKind() const = 0;
    // Updates the content when it needs it.
    virtual void Activate();
    virtual void SetTabLayout(QLayout* layout);
    virtual void UpdateContent() = 0;

    void SetNeedsUpdate() { mNeedsUpdate = true; }

signals:
    void ShowProgress(QString inProgressMessage);
    void HideProgress();

private:
    bool mNeedsUpdate = true;
};
