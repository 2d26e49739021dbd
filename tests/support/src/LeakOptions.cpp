// Linked into every test program: under the sanitizer build LeakSanitizer reads the
// project's one suppressions file (tests/support/lsan.supp) whoever starts the program,
// CTest listing its tests included, with the stack depth of the program's kind
// (cmake/Testing.cmake). Unused in other builds.

extern "C" const char *__lsan_default_options()
{
    return ORVANA_LSAN_OPTIONS;
}
