#pragma once

#include <string>

// A test program that must start without any Qt application (to test how the
// layer finds or makes one) defines this function and returns false.
bool QtTestMakesApplication();

// A test program that needs other screens than the one offscreen screen
// defines this and returns the offscreen platform's JSON configuration
// ({"screens": [{"name": …, "x": …, "y": …, "width": …, "height": …}, …]}).
const char* QtTestScreenConfiguration();

// The private folder that the test main made for HOME, the XDG folders and
// TMPDIR; it is removed when the program ends.
const std::string& QtTestHomeFolder();
