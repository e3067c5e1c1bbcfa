#pragma once

class QObject;

// A reference count kept on an object as a dynamic property, so that modules
// of one process that each started the helper layer share the application
// object the first of them made. A null object has no count.
namespace GBQCSharedObject
{
// The name of the dynamic property that holds the count.
extern const char* const kPropertyName;

bool IsShared(const QObject* object);
int GetRefCount(const QObject* object);
void AddRef(QObject* object, unsigned n);
// Lowers the count by n; the release of the last references deletes the
// object.
void Release(QObject* object, unsigned n);
} // namespace GBQCSharedObject
