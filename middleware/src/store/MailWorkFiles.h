#pragma once
// The files the core writes into the MIME parser's work folder (the
// temp-image folder) to show mails and to send them, and when they go.
//
// Each run of the core writes into a folder of its own there,
// "run-<pid>-<token>" (a random token: two runs on one home may have the same
// process number), which a lock file beside it ("<name>.lock") marks as in
// use while the process lives. A showing of a mail (the body fetch) writes the mail's
// pictures into "mail-<id>" inside it, so two mails never share a file, and
// a send copies the files it carries into a folder of its own
// ("send-<id>-XXXXXX") that goes with its record: a send takes nothing away.
//
// A picture of a showing belongs to every text that names it, and stays
// while one does: a text the reader keeps (CMailTextCache), a text a window
// holds (`hold`: the writer's loaded text, the reader's shown one), or a
// showing of its mail still being written (`Showing`). A saved draft names
// none: its stored message carries its pictures as parts, written out again
// when it is shown or sent. `sweep` removes the pictures nothing names; the
// run's folder goes whole when the core stops (`stop`), and the core's start
// removes the folders of runs that are gone, however they ended (`start`),
// with what earlier builds left ("run-<pid>", "send-<pid>", "draft-<id>").
//
// The pictures a person pastes into a writer are kept the same way in a
// folder beside the work folder, "EditorPictures", in the run's own
// "run-<pid>-<token>" there (`pastedFolder`): a pasted picture stays while a text
// names it (the writer holds what it pasted, a saved draft's or a send's
// text the reader keeps names it), and goes with the run as the work
// folder's pictures go.
//
// Any thread. Every member takes the record's lock; a sweep keeps it while
// it removes, so a showing that begins meanwhile waits to begin.

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QTemporaryDir;

class MailWorkFiles {
public:
    // Made on the first call; lives as long as the process.
    static MailWorkFiles &instance();

    // The parser's work folder, without a trailing '/'; "" where no parser answers.
    static QString workFolder();

    // The folder of the pictures pasted into writers (beside the work
    // folder), without a trailing '/'; "" where there is no work folder.
    static QString pastedRoot();
    // This run's folder of pasted pictures, made when missing (only its
    // owner may enter it); "" when none can be made.
    QString pastedFolder();

    // The folder (ending in '/') a showing of the mail writes its pictures
    // into, made when missing; "" when none can be made.
    std::string showingFolder(int mailId);
    // A new empty folder for a send of the mail, removed when the last copy
    // of the pointer goes; null when none can be made.
    std::shared_ptr<const QTemporaryDir> newSendFolder(int mailId);

    // While it lives, a showing of the mail is being written: its folder is
    // not swept (its text is not kept yet).
    class Showing {
    public:
        explicit Showing(int mailId);
        ~Showing();
        Showing(const Showing &) = delete;
        Showing &operator=(const Showing &) = delete;

    private:
        int m_mailId;
    };

    // The pictures of showings that `html` names stay until `release` of
    // the token it gives (above 0).
    int hold(const QByteArray &html);
    void release(int token);

    // The name of this run's folder in the work folder ("run-<pid>-<token>"),
    // "" while it has none.
    QString runFolderName() const;

    // The paths below this run's folder that a kept text or a hold names.
    std::set<QString> named() const;
    // Removes the pictures of this run's showings and the pictures pasted
    // in this run that no kept text, hold or showing being written names.
    void sweep();

    // At the core's start: removes the folders of runs that are gone (and
    // the pictures earlier builds kept for good where pasted pictures go).
    // At its stop: removes this run's folders (a later showing, send or
    // paste makes new ones).
    void start();
    void stop();

private:
    class RunFolder;

    MailWorkFiles();
    ~MailWorkFiles();

    // This run's folder below `work`, made when missing; null when none.
    const RunFolder *runFolder(const QString &work);
    // The paths below this run's folder that `html` names.
    void namedIn(std::string_view html, std::set<QString> &named) const;
    // named(), the lock held.
    std::set<QString> namedNow() const;

    mutable std::mutex m_mutex;
    std::unique_ptr<RunFolder> m_run;
    std::unique_ptr<RunFolder> m_pasted;
    std::map<int, int> m_showings; // mail id -> showings being written
    std::map<int, std::set<QString>> m_holds;
    int m_lastHold = 0;
};
