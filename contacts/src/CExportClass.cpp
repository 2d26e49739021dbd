/*
 * Builds the two database operators and the directory client as one lazily made instance and hands
 * out plain pointers to them. Ownership stays here, so those pointers dangle once
 * deleteExportClass has run.
 */
#include "ribbonet/CExportClass.h"

#include "ribbonet/CABdbOperator.h"
#include "ribbonet/CAsyncHttp.h"
#include "ribbonet/CCompanyABdbOperator.h"

CExportClass *CExportClass::m_psExportClass = nullptr;

CExportClass *CExportClass::GetInit()
{
    if (!m_psExportClass)
        m_psExportClass = new CExportClass();
    return m_psExportClass;
}

void CExportClass::deleteExportClass()
{
    delete m_psExportClass;
    // Cleared only after the destructor has run: while that waits for the worker, the worker may
    // still reach GetInit through its corp(), and a null here would make it build a second
    // instance.
    m_psExportClass = nullptr;
}

// The local operator comes first: it opens the address-book database.
CExportClass::CExportClass()
    : m_pABdbOperator(new CABdbOperator()),
      m_pCorpOperator(new CCompanyABdbOperator()),
      m_pAsyncHttp(new CAsyncHttp())
{
}

// The sync worker stops before anything it could still use is freed.
CExportClass::~CExportClass()
{
    if (m_pAsyncHttp) {
        m_pAsyncHttp->StopAsyncCorpThread();
        delete m_pAsyncHttp;
        m_pAsyncHttp = nullptr;
    }
    delete m_pABdbOperator;
    m_pABdbOperator = nullptr;
    delete m_pCorpOperator;
    m_pCorpOperator = nullptr;
}

CABdbOperator *CExportClass::GetAB_DBOperator()
{
    return m_pABdbOperator;
}

CCompanyABdbOperator *CExportClass::GetCorp_DBOperator()
{
    return m_pCorpOperator;
}

CAsyncHttp *CExportClass::Gethttp()
{
    return m_pAsyncHttp;
}
