#pragma once
// What a click on a link of an HTML view does. Web links (http, https, ftp)
// go to the desktop; mail links (mailto) to the program's own writer when
// the program registered one, else to the desktop; javascript: links never
// run; any other link (file:, a program's scheme, ...) is shown to the user,
// who is asked first. The only way a mail's link leaves the program.

#include <QUrl>

#include <functional>

class QWidget;

// Follows the link by the rules above; true when the desktop was handed it.
bool OpenLink(const QUrl &url, QWidget *parent = nullptr);

// Hands a URL to the desktop (QDesktopServices::openUrl) unless a test
// installed its own opener; true when it was taken.
bool OpenWithDesktop(const QUrl &url);
// Tests: every later hand-over to the desktop goes to `opener` instead;
// an empty function restores the desktop.
using DesktopOpener = std::function<bool(const QUrl &)>;
void SetDesktopOpener(DesktopOpener opener);

// The program's writer for mailto: links (true when it took the link); an
// empty function hands them to the desktop again.
using MailLinkOpener = std::function<bool(const QUrl &)>;
void SetMailLinkOpener(MailLinkOpener opener);
