#pragma once
// The functions the floors above registered with CCMIStorage::setUpstairs,
// copied out under one lock so that a call never runs inside it.

#include "kelvane/CCMIStorage.h"

CCMIStorage::Upstairs StoreUpstairs();
