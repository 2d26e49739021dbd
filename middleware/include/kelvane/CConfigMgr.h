#pragma once
// The client's settings: numbered items kept under fixed keys in groups of
// the configuration store (three read from "serverconfig.ini"), free string
// keys, the signatures and each account's choice of signature. Used by the
// GUI's settings dialog, composer, main window and about box, and by the core.
// Holds nothing itself: every call opens the store, reads or writes, and
// closes it again, so it may be used from any thread.

#include "kelvane/KelvaneGlobal.h"

#include <QString>

#include <string>
#include <utility>
#include <vector>

class KELVANE_EXPORT CConfigMgr {
public:
    enum SET_ITEM {
        SET_DEFAULT_CLIENT = 0,      // "true"/"false"
        SET_AUTO_START = 1,
        SET_CLOSE_MAIN_WINDOW = 2,   // "false" hides the window, other text quits
        SET_POPUP_REMIND = 3,
        SET_PLAY_SOUND = 4,
        SET_FONT_FAMILY = 5,
        SET_FONT_SIZE = 6,
        SET_FONT_COLOR = 7,
        SET_QUOTE_ORIGINAL = 8,
        SET_REPLY_PREFIX = 9,        // "Chinese" or "English"
        SET_AUTO_SAVE_DRAFT = 10,
        SET_AUTO_SAVE_INTERVAL = 11, // minutes
        SET_AUTO_SAVE_CONTACT = 12,
        SET_GROUPING = 13,
        SET_SIGN_CONTENT = 14,       // key of a signature's content
        SET_SIGN_DELETE = 15,        // key under which a signature is deleted
        SET_NEW_MAIL_SIGN = 16,      // per account: signature name for new mail
        SET_NEW_MAIL_SIGN_CONTENT = 17,
        SET_REPLY_SIGN = 18,         // per account: signature name for replies
        SET_REPLY_SIGN_CONTENT = 19,
        SET_SIGN_ENABLED = 20,
        SET_AUTO_ENCODING = 21,
        SET_MAIL_ENCODING = 22,
        SET_CLEAR_SPAM_ON_EXIT = 23,
        SET_CLEAR_DELETED_ON_EXIT = 24,
        SET_VERSION = 25,            // the build's version, never read from the store
        SET_COPYRIGHT = 26,
        SET_ATTACHMENT_LIMIT = 27,   // MiB
        SET_RECEIVE_LIMIT = 28,
        SET_MAIL_DOMAIN_CHECK_LIST = 29, // 29 to 31: "serverconfig.ini", read only
        SET_GET_IP_URL = 30,
        SET_SENSITIVE_WORDS_URL = 31,
    };

    // Made on the first call, never freed.
    static CConfigMgr *instance();

    // The item's value; empty for an item without a value or outside 0 to 31.
    QString get(SET_ITEM item);
    // Items 0 to 28; anything else writes nothing.
    void set(SET_ITEM item, const QString &value);
    // Free string keys.
    QString get(const QString &key);
    void set(const QString &key, const QString &value);
    // A value of the deployment's "serverconfig.ini" [General] (web hosts
    // and service addresses), trimmed; empty when missing. Read only.
    QString serverSetting(const QString &key);

    // Every stored signature as (name, content).
    void getAllSign(std::vector<std::pair<std::string, std::string>> &signs);
    void addSign(const QString &name, const QString &value);
    void modifySign(const QString &name, const QString &value);
    void delSign(const QString &name);
    // The account's signature name (16, 18) or content (17, 19); other items
    // give an empty text. An unknown account reads an empty section.
    QString getUserSign(int accountId, SET_ITEM item);
    // Item 16 or 18: the name of the signature the account uses.
    void setUserSign(int accountId, const QString &value, SET_ITEM item);

    bool isJavascriptEnabled();
    // True only for the exact text "true" under "isLock".
    bool isLocked();

private:
    CConfigMgr();
    ~CConfigMgr();
    CConfigMgr(const CConfigMgr &) = delete;
    CConfigMgr &operator=(const CConfigMgr &) = delete;

    std::string G_ReadFrIni(const std::string &key);
    void G_WriteToIni(const std::string &key, const std::string &value);
    std::string M_ReadFrIni(const std::string &key);
    void M_WriteToIni(const std::string &key, const std::string &value);
    std::string SI_ReadFrIni(const std::string &key);
    void SI_WriteToIni(const std::string &key, const std::string &value);
    std::string SP_ReadFrIni(const std::string &key);
    void SP_WriteToIni(const std::string &key, const std::string &value);
    std::string PI_ReadFrIni(const std::string &key);
    void PI_WriteToIni(const std::string &key, const std::string &value);

    static CConfigMgr *g_config;
};
