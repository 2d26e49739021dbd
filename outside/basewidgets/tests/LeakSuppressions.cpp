// Qt's offscreen platform plugin never frees its screen objects; LeakSanitizer
// would report them at the exit of every widget test under the Asan build.
// Only allocations made through that plugin are passed over.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n";
}
