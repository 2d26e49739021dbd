/*
 * Hands the callback, with its ownership, to the base class libsuit_http.
 */
#include "sorrelby/CHttpWapper.h"

CHttpWapper::CHttpWapper(libsuit_callback *callback)
    : libsuit_http(callback)
{
}

CHttpWapper::~CHttpWapper() = default;
