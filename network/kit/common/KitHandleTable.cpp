/*
 * Keeps one process-wide map from numeric handles to shared components, guarded by a single mutex
 * that Add, Find and Remove each take. Find hands out a shared reference, so Remove ends a handle
 * at once while the component itself lives on until its last user lets go.
 */
#include "network/kit/common/KitHandleTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace gnkit
{
namespace
{
struct Table
{
    std::mutex mMutex;
    // Starts at 1, so a null handle finds no component.
    std::uintptr_t mNext = 1;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KitComponent>> mComponents;
};

Table& GetTable()
{
    // Never destroyed: components may still be destroyed from static
    // destructors of the loading program.
    static Table* table = new Table;
    return *table;
}
} // namespace

void* KitHandleTable::Add(std::shared_ptr<KitComponent> component)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> guard(table.mMutex);
    const std::uintptr_t id = table.mNext++;
    table.mComponents.emplace(id, std::move(component));
    return reinterpret_cast<void*>(id);
}

std::shared_ptr<KitComponent> KitHandleTable::Find(void* handle)
{
    Table& table = GetTable();
    std::lock_guard<std::mutex> guard(table.mMutex);
    const auto found = table.mComponents.find(reinterpret_cast<std::uintptr_t>(handle));
    return found != table.mComponents.end() ? found->second : nullptr;
}

bool KitHandleTable::Remove(void* handle)
{
    // Declared before the locked block so that it outlives the guard: a destructor that ran under
    // the mutex and called back into the table would deadlock.
    std::shared_ptr<KitComponent> removed;
    Table& table = GetTable();
    {
        std::lock_guard<std::mutex> guard(table.mMutex);
        const auto found = table.mComponents.find(reinterpret_cast<std::uintptr_t>(handle));
        if (found == table.mComponents.end())
            return false;
        removed = std::move(found->second);
        table.mComponents.erase(found);
    }
    // The component (its socket) goes outside the lock.
    return true;
}
} // namespace gnkit
