// The factory functions of the MIME library's parser.

#include "parse/CMimeParse.h"

#include <new>

extern "C" QUARLEN_EXPORT IMimeParse *createIMimeParse()
{
    try {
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
