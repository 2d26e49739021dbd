#pragma once
// Reversible enciphering of short secrets kept in the configuration store
// (the client lock password). The key is built into the program, so this
// keeps a secret out of plain sight in the file and detects a damaged or
// edited value; it does not protect against someone who has the program.

#include <string>

namespace SecretText {

// "1:" followed by the Base64 of nonce, enciphered text and tag. False for a
// text longer than 64 KiB.
bool seal(const std::string &plain, std::string &sealed);
// False when `sealed` is not a value seal produced, or was changed.
bool open(const std::string &sealed, std::string &plain);

} // namespace SecretText
