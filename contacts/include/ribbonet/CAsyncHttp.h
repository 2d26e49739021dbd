#pragma once
// Client of the corporate directory web interface and its sync worker thread.
// The one object is made and owned by CExportClass, which stops the worker
// before freeing it.

#include "ribbonet/RibbonetExport.h"

class RIBBONET_EXPORT CAsyncHttp {
public:
    CAsyncHttp();
    ~CAsyncHttp();
    CAsyncHttp(const CAsyncHttp &) = delete;
    CAsyncHttp &operator=(const CAsyncHttp &) = delete;

    // Stops the sync worker and waits for it; does nothing when it never ran.
    void StopAsyncCorpThread();
};
