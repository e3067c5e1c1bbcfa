#pragma once

// Owns one open descriptor and closes it when it goes. Moves, never copies.
class PUNIXFileDescriptor
{
public:
    PUNIXFileDescriptor() = default;
    explicit PUNIXFileDescriptor(int descriptor) : mDescriptor(descriptor) {}
    PUNIXFileDescriptor(PUNIXFileDescriptor&& other) noexcept : mDescriptor(other.Release()) {}
    PUNIXFileDescriptor& operator=(PUNIXFileDescriptor&& other) noexcept;
    PUNIXFileDescriptor(const PUNIXFileDescriptor&) = delete;
    PUNIXFileDescriptor& operator=(const PUNIXFileDescriptor&) = delete;
    ~PUNIXFileDescriptor() { Close(); }

    bool IsValid() const { return mDescriptor != -1; }
    int Get() const { return mDescriptor; }

    // Gives the descriptor up without closing it.
    int Release();
    // Closes the descriptor held and takes descriptor in its place.
    void Reset(int descriptor = -1);
    // Closes the descriptor; 0 or the error number. The descriptor is gone
    // either way (Linux frees it even when close reports EINTR, so that
    // counts as success and is never retried).
    int Close();

private:
    int mDescriptor = -1;
};
