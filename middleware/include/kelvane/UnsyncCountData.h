#pragma once
// The data of notification (10,30): the number of older mails of a folder,
// or of a whole account when the folder id is the account id, that are not
// downloaded yet. A count of 0 or more is the new number; a negative count
// lowers the held number by its amount. The POP3 receiver puts its job's
// work id into the event number. Built on the sender's stack.

struct UnsyncCountData {
    int accountId = 0;
    int eventNumber = -1;
    int folderId = 0;
    int count = 0;
};
