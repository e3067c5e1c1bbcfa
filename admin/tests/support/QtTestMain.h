#pragma once

// The main of the Qt test programs. It gives the program a private home:
// HOME, the XDG folders and TMPDIR point into a fresh temporary folder that
// is removed at the end; QT_QPA_PLATFORM is "offscreen". Then it starts the
// foundation, makes the QApplication and runs the tests.
//
// A test may run its own program again as a child: with QC_TEST_CHILD=<name>
// in the child's environment, main runs the child function registered under
// that name instead, before any application object exists, in the
// environment the parent gave it.

#include <QString>
#include <QStringList>

using QtTestChildMain = int (*)(int argc, char** argv);

// Registers a child function; use it from a static initialiser.
bool RegisterQtTestChild(const char* name, QtTestChildMain main);

// The private folder of this test program (the HOME of its environment).
QString QtTestHome();
