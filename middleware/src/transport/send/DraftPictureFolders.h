#pragma once
// The folders into which a send of a saved draft writes the draft's inline
// pictures again, so that its message is built with them (IMailSender).
// Each send has a folder of its own, removed when the last copy of its
// record goes, whatever the send's outcome. They lie in a folder of the
// process below the MIME parser's work folder, "send-<pid>", which a lock
// file beside it ("send-<pid>.lock") marks as in use while the process
// lives. The first send of a process removes the folders of processes that
// are gone, however they ended; those of a copy of the program running
// beside it stay.

#include <memory>
#include <string>

class QTemporaryDir;

// A new empty folder for the pictures of draft `mailId` below the parser's
// work folder `workFolder`; null when none could be made.
std::shared_ptr<const QTemporaryDir> NewDraftPictureFolder(const std::string &workFolder, int mailId);
