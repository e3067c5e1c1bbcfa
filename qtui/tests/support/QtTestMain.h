#pragma once

// The main of the Qt test programs. It gives the program a private home:
// HOME, the XDG folders and TMPDIR point into a fresh temporary folder that
// is removed at the end; QT_QPA_PLATFORM is "offscreen". Then it makes the
// QApplication and runs the tests; built with QC_TEST_STARTS_FOUNDATION it
// starts the foundation around them.
//
// A test may run its own program again as a child: with QC_TEST_CHILD=<name>
// in the child's environment, main runs the child function registered under
// that name instead, before any application object exists, in the
// environment the parent gave it.

#include <string>

// A test program that must start without any Qt application (to test how the
// layer finds or makes one) defines this function and returns false.
bool QtTestMakesApplication();

// A test program that needs other screens than the one offscreen screen
// defines this and returns the offscreen platform's JSON configuration
// ({"screens": [{"name": …, "x": …, "y": …, "width": …, "height": …}, …]}).
const char* QtTestScreenConfiguration();

// The private folder that the test main made for HOME, the XDG folders and
// TMPDIR; it is removed when the program ends. In a child: its HOME.
const std::string& QtTestHomeFolder();

using QtTestChildMain = int (*)(int argc, char** argv);

// Registers a child function; use it from a static initialiser.
bool RegisterQtTestChild(const char* name, QtTestChildMain main);
