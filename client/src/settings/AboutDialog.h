#pragma once
// The about box: the program's logo and name, its version and its copyright
// line.
// Opened modally by the tool bar's about button; closed with its title bar.

#include "basewidgets/Dialog.h"

class QLabel;

class AboutDialog : public Dialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *versionLabel() const { return m_versionLabel; }
    QLabel *copyrightLabel() const { return m_copyrightLabel; }

private:
    QLabel *m_logoLabel;
    QLabel *m_nameLabel;
    QLabel *m_versionLabel;
    QLabel *m_copyrightLabel;
};
