/*
 * Lays out a row in which a check box governs the widgets added after it. SetCheckBox has to come
 * first, because AddWidget takes the box's current state; from then on the box's signal switches
 * the recorded dependents.
 */
#include "qtui/widgets/GQUICustomCheckableWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <cstring>

GQUICustomCheckableWidget::GQUICustomCheckableWidget(QWidget* parent)
    : QWidget(parent), mLayout(new QHBoxLayout)
{
    // The stretch stays the last item and keeps the widgets packed at the start of the row.
    mLayout->addStretch();
    mLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(mLayout);
}

void GQUICustomCheckableWidget::SetCheckBox(QCheckBox* box)
{
    if (mCheckBox != nullptr || box == nullptr)
        return;
    mCheckBox = box;
    InsertBeforeStretch(box);
    // stateChanged, not checkStateChanged: the latter needs Qt 6.7.
    connect(box, &QCheckBox::stateChanged, this,
            [this](int state) { EnableDependents(state == Qt::Checked); });
}

void GQUICustomCheckableWidget::AddWidget(QWidget* widget)
{
    if (mCheckBox == nullptr || widget == nullptr)
        return;
    InsertBeforeStretch(widget);
    // The class name must match exactly, so a QLabel subclass with its own meta-object is a
    // dependent.
    if (std::strcmp(widget->metaObject()->className(), "QLabel") == 0)
        return;
    mDependents.Append(widget);
    // Set at once, since the signal reports only later changes.
    widget->setEnabled(mCheckBox->isChecked());
}

void GQUICustomCheckableWidget::mousePressEvent(QMouseEvent* event)
{
    if (mCheckBox != nullptr && event->button() == Qt::LeftButton)
        mCheckBox->toggle();
    // The press travels on to the parent either way.
    event->ignore();
}

void GQUICustomCheckableWidget::InsertBeforeStretch(QWidget* widget)
{
    // With a box, one widget and the stretch the count is 3, so the new widget goes in at index 2.
    mLayout->insertWidget(mLayout->count() - 1, widget);
}

void GQUICustomCheckableWidget::EnableDependents(bool enabled)
{
    for (QWidget* widget : mDependents)
        widget->setEnabled(enabled);
}
