#pragma once
// Entry object of the address-book library: makes and owns the local
// address-book operator, the corporate directory operator and the corporate
// directory client. The core takes their pointers once and, at its shutdown,
// destroys all three with deleteExportClass.

#include "ribbonet/RibbonetExport.h"

class CABdbOperator;
class CCompanyABdbOperator;
class CAsyncHttp;

class RIBBONET_EXPORT CExportClass {
public:
    // The one instance, made on the first call (which must come from one thread
    // before any other uses the library).
    static CExportClass *GetInit();
    // Stops the corporate sync thread and frees the instance; no operator may
    // be in use on another thread.
    static void deleteExportClass();

    CABdbOperator *GetAB_DBOperator();
    CCompanyABdbOperator *GetCorp_DBOperator();
    CAsyncHttp *Gethttp();

    CExportClass &operator=(const CExportClass &other) = default;

private:
    CExportClass();
    ~CExportClass();
    CExportClass(const CExportClass &) = delete;

    CABdbOperator *m_pABdbOperator = nullptr;
    CCompanyABdbOperator *m_pCorpOperator = nullptr;
    CAsyncHttp *m_pAsyncHttp = nullptr;

    static CExportClass *m_psExportClass;
};
