#pragma once
// The updater library's boundary, loaded by the updater program: ask whether
// a newer version exists, then download its installer with progress reports
// and, on request, end the running client and start the installer.

#include "update/CNewVersion.h"
#include "update/proc_param.h"

extern "C" {

// The service's announcement, or null on failure (see getlasterr). The caller
// deletes the result.
CNewVersion *check_version();

// Asks the service again, downloads the announced installer into
// "update/<version>/" beside the program and, with `isUpdate`, ends the
// running client and starts the installer. 0 on success, -1 on failure.
int update_mail(proc_param *progress, bool isUpdate);

// The reason of the last failing call (empty before any failure); valid
// until a later call fails.
const char *getlasterr();
}
