/*
 * Keeps the count in a dynamic property of the object itself, so every function reads it afresh
 * through GetRefCount.
 */
#include "qtui/core/GBQCSharedObject.h"

#include <QObject>
#include <QVariant>

const char* const GBQCSharedObject::kPropertyName = "FICL:Velmora_GBQCSharedObject_RefCount";

int GBQCSharedObject::GetRefCount(const QObject* object)
{
    if (object == nullptr)
        return 0;
    bool converted = false;
    // Without the property the conversion fails and the count is 0.
    const int count = object->property(kPropertyName).toInt(&converted);
    return converted ? count : 0;
}

bool GBQCSharedObject::IsShared(const QObject* object)
{
    return GetRefCount(object) != 0;
}

void GBQCSharedObject::AddRef(QObject* object, unsigned n)
{
    if (object == nullptr)
        return;
    object->setProperty(kPropertyName, static_cast<int>(GetRefCount(object) + n));
}

void GBQCSharedObject::Release(QObject* object, unsigned n)
{
    if (object == nullptr)
        return;
    // With n = 1, a count of 3 becomes 2, while 1 or 0 deletes the object.
    const int count = GetRefCount(object);
    if (count > static_cast<int>(n))
        object->setProperty(kPropertyName, static_cast<int>(count - n));
    else
        delete object;
}
