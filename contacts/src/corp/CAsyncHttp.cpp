#include "ribbonet/CAsyncHttp.h"

CAsyncHttp::CAsyncHttp() = default;

CAsyncHttp::~CAsyncHttp() = default;

// No sync worker runs yet: the corporate directory sync is not started in
// this build.
void CAsyncHttp::StopAsyncCorpThread()
{
}
