#pragma once
// The caller's progress report for update_mail: `callback` gets `context`
// back with the bytes to download in total, downloaded, to upload in total
// and uploaded; a non-zero result aborts the download.

struct proc_param {
    void *context;
    int (*callback)(void *context, double downloadTotal, double downloaded, double uploadTotal,
                    double uploaded);
};
