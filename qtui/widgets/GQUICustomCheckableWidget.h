#pragma once

#include "foundation/core/GTable.h"

#include <QWidget>

class QCheckBox;
class QHBoxLayout;

// A row that starts with a check box; the widgets added after it are enabled
// only while the box is ticked. Labels are shown but stay enabled. A left
// click on the row's free area or on a label toggles the box.
class GQUICustomCheckableWidget : public QWidget
{
public:
    explicit GQUICustomCheckableWidget(QWidget* parent = nullptr);

    // Only the first box counts; later calls are ignored.
    void SetCheckBox(QCheckBox* box);
    // Ignored until the check box is set.
    void AddWidget(QWidget* widget);

    QCheckBox* GetCheckBox() const { return mCheckBox; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void InsertBeforeStretch(QWidget* widget);
    void EnableDependents(bool enabled);

    QCheckBox* mCheckBox = nullptr;
    GTable<QWidget*> mDependents;
    QHBoxLayout* mLayout;
};
