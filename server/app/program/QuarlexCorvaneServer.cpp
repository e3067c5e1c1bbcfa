// The server program.

#include "server/app/GCVSApplication.h"

// Builds the application from the arguments; Run's result becomes the exit code.
int main(int argc, char** argv)
{
    GCVSApplication application(argc, argv);
    return application.Run();
}
