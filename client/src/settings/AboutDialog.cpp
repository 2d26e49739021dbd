// The about box.

#include "settings/AboutDialog.h"

#include "services/ShellServices.h"

#include "kelvane/CConfigMgr.h"

#include "basewidgets/TextUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QLabel *centred(QLabel *label, const char *name)
{
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Wraps one widget in a row without margins, so that it can be added to the column as a layout;
// the row gets its parent there.
QHBoxLayout *alone(QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(widget);
    return row;
}

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : Dialog(tr("About"), QMessageBox::NoButton, QMessageBox::NoButton, parent)
    , m_logoLabel(centred(new QLabel, "m_logoLabel"))
    , m_nameLabel(centred(new QLabel(GetAppTitle()), "m_nameLabel"))
    , m_versionLabel(centred(new QLabel, "m_versionLabel"))
    , m_copyrightLabel(centred(new QLabel, "m_copyrightLabel"))
{
    InitShellResources();
    setStyleSheet(styleSheet() + ReadAllText(QStringLiteral(":/rs/aboutDialog.qss")));
    setFixedSize(420, 230);
    m_logoLabel->setPixmap(QPixmap(QStringLiteral(":/rs/mainframe/AboutLogo.png")));

    auto *layout = new QVBoxLayout(contentWidget());
    layout->setContentsMargins(0, 30, 0, 20);
    layout->setSpacing(0);
    layout->addLayout(alone(m_logoLabel));
    layout->addSpacing(10);
    layout->addLayout(alone(m_nameLabel));
    layout->addSpacing(4);
    layout->addLayout(alone(m_versionLabel));
    layout->addStretch(1);
    layout->addLayout(alone(m_copyrightLabel));

    // The dialog has no buttons, so the base dialog's button row would only take up space.
    if (QWidget *buttons = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttons->hide();

    ShellServices *services = ShellServices::instance();
    // An empty version leaves the label blank instead of showing the prefix alone.
    const QString version = services->item(CConfigMgr::SET_VERSION);
    if (!version.isEmpty())
        m_versionLabel->setText(tr("version:") + version);
    // Without a copyright line of the product's configuration, the program's own.
    const QString copyright = services->item(CConfigMgr::SET_COPYRIGHT);
    m_copyrightLabel->setText(copyright.isEmpty() ? tr("Copyright (C) Nimbo. All rights reserved.") : copyright);
}

AboutDialog::~AboutDialog() = default;
