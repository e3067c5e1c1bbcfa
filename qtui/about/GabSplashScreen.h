#pragma once

// The splash picture while the application starts. While it stands, any
// other modal window that shows hides it: window managers may keep a splash
// above every other window, and a message box under it could neither be seen
// nor answered.

#include <QSplashScreen>

class GabBranding;
class GabtAboutTool;

class GabSplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    GabSplashScreen(GabtAboutTool* tool, GabBranding* branding);
    ~GabSplashScreen() override;

    // Sets the branding's splash picture (empty when it cannot be loaded).
    void PaintSplash();

    void SetReadyToClose() { mReadyToClose = true; }
    bool IsReadyToClose() const { return mReadyToClose; }
    GabtAboutTool* GetAboutTool() const { return mTool; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    GabtAboutTool* mTool;
    GabBranding* mBranding;
    bool mReadyToClose = false;
};
