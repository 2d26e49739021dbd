#pragma once
// The corporate directory tables of each mail account: account nodes,
// organisation roots, corporations, departments, users and the deleted-user
// sync marks. The one object is made and owned by CExportClass.

#include "ribbonet/RibbonetExport.h"

#include <memory>

class RIBBONET_EXPORT CCompanyABdbOperator {
public:
    CCompanyABdbOperator();
    ~CCompanyABdbOperator();
    CCompanyABdbOperator(const CCompanyABdbOperator &) = delete;
    CCompanyABdbOperator &operator=(const CCompanyABdbOperator &) = delete;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
