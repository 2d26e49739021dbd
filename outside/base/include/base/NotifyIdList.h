#pragma once
// Data of the folder-tree (2,3) and mail-list (3,1) notifications. Built on
// the sender's stack; listeners read it only during the call.

#include <vector>

struct NotifyIdList {
    int operation = 0;       // 0 reload, 1 added, 3 removed, 4 changed
    std::vector<int> ids;
};
