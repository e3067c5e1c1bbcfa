#pragma once

// The one installed instance of a service, owned by the slot. Installing
// another deletes the old one, which is out of reach while its destructor
// runs. Constant-initialised, so it can be used before main.
template <typename T> class GInstanceSlot
{
public:
    constexpr GInstanceSlot() = default;
    GInstanceSlot(const GInstanceSlot&) = delete;
    GInstanceSlot& operator=(const GInstanceSlot&) = delete;

    T* Get() const { return mInstance; }
    void Set(T* instance)
    {
        T* previous = mInstance;
        mInstance = nullptr;
        delete previous;
        mInstance = instance;
    }

private:
    T* mInstance = nullptr;
};
