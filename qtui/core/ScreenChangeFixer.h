#pragma once

#include <QObject>

class QWidget;

// Repairs windows after a change of screens, fonts or pixel ratio: their
// layouts are invalidated and everything is drawn again, once at once and
// once a little later, when the platform has settled.
class ScreenChangeFixer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool eventFilter(QObject* object, QEvent* event) override;

    void RefreshTopLevelWindows();
    static void RefreshWindow(QWidget* window);

private:
    static void ScheduleRefresh(QWidget* window);
};
