/*
 * Supplies the greeting as a string literal, valid for the whole run.
 */
#include "greeting.h"

const char *greeting() { return "the stand-in client started"; }
