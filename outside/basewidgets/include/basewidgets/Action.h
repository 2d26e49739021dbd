#pragma once
// The shared commands: one QAction per number for the whole process, shared
// by menus, tool bars and key handlers of the main program and the calendar.
// Each is created on first use, enabled, without text or icon; every caller
// gets the same object. The main program uses 0 to 20 and 25 to 27, the
// calendar 21 to 24. GUI thread only.

class QAction;
class QString;

// Each number with the owner that names it and handles it: the mail list,
// the folder tree, the main window or the calendar's group tree.
enum ActionType_e : int {
    ActionTypeFirst = 0,
    ActionReply = 0,               // on with one mail selected; the tool bar's button replies
    ActionReplyAll = 1,
    ActionForward = 2,
    ActionDeleteMails = 3,         // mail list: to the trash
    ActionCompletelyDelete = 4,    // mail list: for good
    ActionSpam = 5,                // mail list: "Spam" or "Non Spam"
    ActionMarkRead = 6,            // mail list; data: the flag to apply, else the selection decides
    ActionStar = 7,                // mail list; data as for ActionMarkRead
    ActionMoveMails = 8,
    ActionCopyMails = 9,
    ActionRules = 10,              // folder tree: the rules button's state
    ActionNewRule = 11,            // mail list: a rule from the command's mail
    ActionNewFolder = 12,          // folder tree
    ActionRenameFolder = 13,
    ActionDeleteFolder = 14,
    ActionMarkFolderRead = 15,
    ActionClearFolder = 16,
    ActionImportMail = 17,
    ActionExportMails = 18,        // mail list
    ActionPreview = 19,            // main window: on while the preview pane shows
    ActionOpenMail = 20,           // mail list: a reader window of the selected mail
    ActionNewActivity = 21,        // calendar group tree
    ActionNewCalendar = 22,
    ActionNewGroup = 23,
    ActionDeleteCalendar = 24,
    ActionLock = 25,               // main window: the tray's lock command
    ActionGroupSingleSend = 26,    // the composer's group-single-send button
    ActionDeselectMail = 27,       // mail list; data: the mail id to drop from the selection
    ActionTypeLast = 27,
};

QAction *Action(ActionType_e type);
// The same action after giving it `text`.
QAction *Action(ActionType_e type, const QString &text);

inline QAction *Action(int type) { return Action(static_cast<ActionType_e>(type)); }
inline QAction *Action(int type, const QString &text) { return Action(static_cast<ActionType_e>(type), text); }
