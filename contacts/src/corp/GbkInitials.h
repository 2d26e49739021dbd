#pragma once
// Initials of Chinese names for the corporate directory's users whose answer
// carries none: each GB2312 character becomes the capital first letter of its
// reading, everything else is copied. Used by the users answer's parser.

#include <string>

constexpr int kGbLevel2Count = 3008;
// One letter per level-2 character (rows 56-87) in row-cell order; "[" where
// the character is no name's initial. Generated, see tools/.
extern const char kGbLevel2Initials[kGbLevel2Count + 1];

// `text` and the result are UTF-8 (the local code page).
std::string GbkInitials(const std::string &text);
