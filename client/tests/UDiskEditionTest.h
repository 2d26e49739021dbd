#pragma once
// The tests of the USB-disk edition's differences: each source is linked
// into a program of each edition (client/tests/CMakeLists.txt), and each
// difference is a row saying what the desktop edition and what the USB-disk
// edition expect, so that both sides stay guarded.

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"

#include <QCoreApplication>
#include <QTranslator>

// True in the USB-disk edition's program. The tests' sources are compiled
// once for both programs; each program's UDiskEditionFlag.cpp says which it is.
extern const bool kUDiskEdition;

// What this program's edition expects of a row.
template <typename T>
const T &ForEdition(const T &desktop, const T &udisk)
{
    return kUDiskEdition ? udisk : desktop;
}

// While it lives, windows are made as the edition's program shows them: its
// application title and its Chinese translation (for screenshots).
class AsTheProgramShows {
public:
    AsTheProgramShows() : m_title(GetAppTitle())
    {
        InitShellResources();
        SetAppTitle(QStringLiteral("OrvanaUDisk"));
        if (m_translator.load(QStringLiteral(":/rs/zh_CN.qm")))
            QCoreApplication::installTranslator(&m_translator);
    }
    ~AsTheProgramShows()
    {
        QCoreApplication::removeTranslator(&m_translator);
        SetAppTitle(m_title);
    }

private:
    QString m_title;
    QTranslator m_translator;
};
