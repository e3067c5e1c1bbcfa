/*
 * Runs UpdateContent on activation and clears the flag afterwards, so an exception leaves the
 * update pending.
 */
#include "qtui/about/GabTabBase.h"

GabTabBase::GabTabBase(QWidget* parent) : QWidget(parent) {}

void GabTabBase::Activate()
{
    if (!mNeedsUpdate)
        return;
    UpdateContent();
    mNeedsUpdate = false;
}

void GabTabBase::SetTabLayout(QLayout* layout)
{
    setLayout(layout);
}
