#pragma once

#include <string>

// A test program that must start without any Qt application (to test how the
// layer finds or makes one) defines this function and returns false.
bool QtTestMakesApplication();

// The private folder that the test main made for HOME, the XDG folders and
// TMPDIR; it is removed when the program ends.
const std::string& QtTestHomeFolder();
