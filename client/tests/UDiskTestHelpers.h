#pragma once
// Helpers of the USB-disk widget tests: a named child that must exist, the
// URLs a dialog opens (caught instead of the desktop's browser), and a
// post on the bus from a thread of its own, as the core sends them.

#include "base/Notify.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <thread>

template <typename T>
T *Child(QWidget *parent, const char *name)
{
    auto *child = parent->findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The named labels of a page are shown with words, every line of them whole
// inside the label and the label inside the page.
inline void ExpectWordsWhole(QWidget *page, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        auto *label = Child<QLabel>(page, name);
        if (!label)
            continue;
        EXPECT_TRUE(label->isVisibleTo(page)) << name;
        EXPECT_FALSE(label->text().trimmed().isEmpty()) << name;
        EXPECT_TRUE(page->rect().contains(label->geometry())) << name;
        const QFontMetrics metrics(label->font());
        const QStringList lines = label->text().split(QLatin1Char('\n'));
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << name << ": " << line.toStdString();
        EXPECT_LE(metrics.lineSpacing() * lines.size(), label->contentsRect().height() + 2) << name;
    }
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QString &scheme) : m_scheme(scheme)
    {
        QDesktopServices::setUrlHandler(m_scheme, this, "open");
    }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(m_scheme); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }

private:
    QString m_scheme;
};

// The poster has ended when this returns; the queued signals it caused are
// delivered before it returns too.
inline void PostFromThread(int type, int code, void *data)
{
    std::thread poster([=] { ExecNotify(type, code, data); });
    poster.join();
    QCoreApplication::processEvents();
}
