#pragma once
// Whole files as byte strings, for the parser tests.

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
