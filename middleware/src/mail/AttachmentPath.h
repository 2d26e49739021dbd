#pragma once
// Where the mail facade writes an attachment whose name came with a message.

#include <string>

// The work folder and the name's safe base name (separators, the nine
// characters \ / : * ? " < > | and control characters replaced, at most 200
// bytes); with `copy` > 0 the name gets "(copy)" before its extension, so a
// second part of one name does not overwrite the first. "" when the name
// has nothing usable ("", ".", "..") or the path would resolve outside the
// work folder (a planted link, a folder that moved).
std::string PathInWorkFolder(const std::string &workFolder, const std::string &name, int copy = 0);
