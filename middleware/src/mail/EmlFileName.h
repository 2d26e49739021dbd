#pragma once
// The file name an exported mail gets from its subject: each of
// \ / : * ? " < > | and every control character becomes "_", and the text is
// cut to at most 200 bytes on a UTF-8 character boundary, so any subject
// makes one file name of the chosen folder (a subject "a/b:c?" gives
// "a_b_c_"). The caller appends ".eml".

#include <string>

std::string EmlFileStem(const std::string &subject);
