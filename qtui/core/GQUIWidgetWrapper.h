#pragma once

#include <QWidget>

// The fallback parent of dialogs in a host program: a window-less widget that
// watches its children and goes away (later) once a child that deletes itself
// on close goes, or once it was closed itself.
class GQUIWidgetWrapper : public QWidget
{
    Q_OBJECT

public:
    GQUIWidgetWrapper();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool mClosed = false;
};
