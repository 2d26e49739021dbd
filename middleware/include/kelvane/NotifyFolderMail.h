#pragma once
// Data of the notifications (8,0), (15,0) and (15,1): one mail stored,
// removed or re-flagged in a folder. Built on the sender's stack; listeners
// read it only during the call.

struct NotifyFolderMail {
    int op = 0;              // 1 stored, 3 removed, 4 flags changed
    unsigned folderId = 0;
    unsigned mailId = 0;
};
