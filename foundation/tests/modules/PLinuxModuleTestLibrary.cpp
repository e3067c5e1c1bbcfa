// A tiny library that the dynamic-library tests load at run time.

extern "C" __attribute__((visibility("default"))) int QCTestModuleAnswer()
{
    return 42;
}
