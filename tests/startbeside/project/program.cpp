// Stands in for the client: prints its line and ends.
#include "greeting.h"

#include <cstdio>

int main() { return std::puts(greeting()) < 0 ? 1 : 0; }
