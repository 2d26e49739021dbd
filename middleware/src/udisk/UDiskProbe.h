#pragma once
// Whether the network is reachable.

bool ConnectivityProbe();
