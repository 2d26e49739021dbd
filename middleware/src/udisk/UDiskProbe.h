#pragma once
// Whether the network is reachable: a TCP connection (TLS not asked) to the
// configured address within a few seconds. The address is the "General"
// key "connectivityurl" of "serverconfig.ini" (a URL such as
// "http://www.example.com/"); a deployment that names none is taken as
// always reachable, so nothing is ever asked of an address nobody chose.

#include <string>

bool ConnectivityProbe();
// Tests point the probe elsewhere; empty returns to the configured address.
void SetConnectivityTarget(const std::string &url);
