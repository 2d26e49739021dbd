// Where a link clicked in an HTML view may lead.
#include "basewidgets/LinkPolicy.h"

#include "basewidgets/Messagebox.h"
#include "basewidgets/TextUtil.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace {

DesktopOpener &opener()
{
    static DesktopOpener s_opener;
    return s_opener;
}

MailLinkOpener &mailOpener()
{
    static MailLinkOpener s_opener;
    return s_opener;
}

// The texts of this file, in the translation context LinkPolicy.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(LinkPolicy)
};

} // namespace

bool OpenWithDesktop(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void SetDesktopOpener(DesktopOpener desktopOpener)
{
    opener() = std::move(desktopOpener);
}

void SetMailLinkOpener(MailLinkOpener mailLinkOpener)
{
    mailOpener() = std::move(mailLinkOpener);
}

bool OpenLink(const QUrl &url, QWidget *parent)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || scheme.isEmpty() || scheme == QLatin1String("javascript") ||
        scheme == QLatin1String("vbscript"))
        return false;
    if (scheme == QLatin1String("mailto") && mailOpener())
        return mailOpener()(url);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp") ||
        scheme == QLatin1String("mailto"))
        return OpenWithDesktop(url);
    // A file: link or another program's scheme may open or run something
    // on this computer: the user sees where it leads and decides.
    const QString text = Text::tr("This link does not lead to a web page:<br><b>%1</b><br>Open it anyway?")
                             .arg(HtmlEscaped(url.toDisplayString()));
    if (Messagebox::question(Text::tr("Open link"), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
                             parent) != QMessageBox::Ok)
        return false;
    return OpenWithDesktop(url);
}
