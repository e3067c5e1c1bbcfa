/*
 * Hands the command line to RunAdministrationApplication and returns its result as the exit code.
 */
#include "admin/app/GCVAApplication.h"

int main(int argc, char** argv)
{
    return RunAdministrationApplication(argc, argv);
}
