// The factory functions of the MIME library: the parser and the composer.

#include "package/CMimePackage.h"
#include "parse/CMimeParse.h"

#include <new>

extern "C" QUARLEN_EXPORT IMimeParse *createIMimeParse()
{
    try {
        // A failed allocation gives null through nothrow, and an exception from the constructor
        // ends in the catch below, so no exception crosses the C interface.
        return new (std::nothrow) mimeparse::CMimeParse();
    } catch (...) {
        return nullptr;
    }
}

extern "C" QUARLEN_EXPORT void destroyIMimeParse(IMimeParse *parser)
{
    if (!parser)
        return;
    parser->release();
    delete parser;
}

extern "C" QUARLEN_EXPORT IMimePackage *createMimePackage()
{
    try {
        return new (std::nothrow) mimepackage::CMimePackage();
    } catch (...) {
        return nullptr;
    }
}

extern "C" QUARLEN_EXPORT void destroyMimePackage(IMimePackage *package)
{
    // Deleting null does nothing, so no check is needed here.
    delete package;
}
