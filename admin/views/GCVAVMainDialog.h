#pragma once

// The application's one main window: its menu bar, the Users, Groups and
// Monitor tabs and a status bar that tells where the server's
// synchronisation service runs (asked once, when the window is built).

#include <QMainWindow>
#include <QProxyStyle>

class GCVAVMainGroupWidget;
class GCVAVMainMonitorWidget;
class GCVAVMainUserWidget;
class GCVAVPreferencesDialog;
class QLabel;
class QTabWidget;

// Draws the status bar's panel without its widget, so that the style paints
// no frame of its own around it.
class StatusBarStyle : public QProxyStyle
{
public:
    StatusBarStyle() : QProxyStyle(static_cast<QStyle*>(nullptr)) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

class GCVAVMainDialog : public QMainWindow
{
public:
    static void Create();
    static GCVAVMainDialog* Get();
    static void Destroy();

    explicit GCVAVMainDialog(QWidget* parent = nullptr);
    ~GCVAVMainDialog() override;

    QTabWidget* GetTabs() const { return mTabs; }
    GCVAVMainUserWidget* GetUserWidget() const { return mUserWidget; }
    GCVAVMainGroupWidget* GetGroupWidget() const { return mGroupWidget; }
    GCVAVMainMonitorWidget* GetMonitorWidget() const { return mMonitorWidget; }
    QLabel* GetStatusLabel() const { return mStatusLabel; }
    GCVAVPreferencesDialog* GetPreferencesDialog() const { return mPreferences; }

    void ShowPreferences();
    void OpenHomePage();
    void OpenLicenseAgreement();
    void OpenWebTopic(int topic);
    void ShowAbout();

    // The maker's home page.
    static constexpr const char* kHomePage = "https://www.velmora.com/";

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildForm();
    void BuildMenus();
    QString AskStatusText();

    QTabWidget* mTabs = nullptr;
    GCVAVMainUserWidget* mUserWidget = nullptr;
    GCVAVMainGroupWidget* mGroupWidget = nullptr;
    GCVAVMainMonitorWidget* mMonitorWidget = nullptr;
    QLabel* mStatusLabel = nullptr;
    GCVAVPreferencesDialog* mPreferences = nullptr;
};
