#pragma once

// A log's text split into its lines, without their line ends.

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> LogLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
