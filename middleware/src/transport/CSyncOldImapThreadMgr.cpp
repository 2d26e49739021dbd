// Older-mail download: nothing is started until the download is built.

#include "transport/CSyncOldImapThreadMgr.h"

int CSyncOldImapThreadMgr::syncOld(int, int)
{
    return -1;
}

void CSyncOldImapThreadMgr::setCurrentFolder(int, int)
{
}
