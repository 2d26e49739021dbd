// Linked into every test program: under the sanitizer build LeakSanitizer reads the
// project's one suppressions file (tests/support/lsan.supp) whoever starts the program,
// CTest listing its tests included. Unused in other builds.

extern "C" const char *__lsan_default_options()
{
    return "suppressions=" ORVANA_LSAN_SUPPRESSIONS;
}
