#pragma once

#include <string>

// The text without leading and trailing blanks, tabs and line ends: values
// read from system files, program output and the environment.
std::string PUNIXTrim(const std::string& text);
