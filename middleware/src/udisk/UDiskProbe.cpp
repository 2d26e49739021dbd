// The connectivity probe.

#include "udisk/UDiskProbe.h"

bool ConnectivityProbe()
{
    return true;
}
