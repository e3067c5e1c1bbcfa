#pragma once

#include <QObject>

class QLayoutItem;
class QPainter;
class QWidget;

// Draws the guides of layouts over the widgets (cells dotted, layouts red,
// widgets blue) when the preference "ShowQtLayoutDebugGuides" is on.
class GBQLayoutDebugger : public QObject
{
    Q_OBJECT

public:
    explicit GBQLayoutDebugger(QObject* parent = nullptr);

    bool eventFilter(QObject* object, QEvent* event) override;

    static void PaintGuides(QWidget* widget);

private:
    static void PaintLayoutItem(QPainter& painter, QLayoutItem* item);
};
