#pragma once
// Mail files handed to the program from outside: an .eml file named at the
// start, or handed over by a second start, opens in a reader window of its
// own; a file that is no mail goes into a new mail as an attachment. GUI
// thread only.

#include <QString>
#include <QStringList>

#include <functional>

class MailFileOpener {
public:
    // Opens the file at `path`; true when a reader window shows it.
    static bool open(const QString &path);
    // A second start's hand-over to the running instance: the .eml path of
    // the first argument, or a request to show the window, tried for as long
    // as `firstLives` says the running instance lives. Always 0.
    static int handOver(const QStringList &arguments, const QString &serverName,
                        const std::function<bool()> &firstLives);
};
