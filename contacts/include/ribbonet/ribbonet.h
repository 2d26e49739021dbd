#pragma once
// The address-book library: everything its callers include.

#include "ribbonet/ABTypes.h"
#include "ribbonet/CABdbOperator.h"
#include "ribbonet/CAsyncHttp.h"
#include "ribbonet/CCompanyABdbOperator.h"
#include "ribbonet/CContactInfoTb.h"
#include "ribbonet/CExportClass.h"
#include "ribbonet/CFolderInfoTb.h"
#include "ribbonet/COftenContactTb.h"
#include "ribbonet/CUserTb.h"
