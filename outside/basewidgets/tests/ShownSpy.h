#pragma once
// A spy on an HTML view's one announcement of its loads: what a test waits
// for when it waits for a text to show.

#include "basewidgets/HtmlView.h"
#include "basewidgets/WebWait.h"
#include "testsupport/EventLoop.h"

#include <QList>
#include <QObject>
#include <QTest>

// The view's announcements that its newest text is shown, each with
// whether its load went well, as a spy on them.
class ShownSpy {
public:
    explicit ShownSpy(HtmlView *view) : m_view(view)
    {
        QObject::connect(view, &HtmlView::loadStageChanged, &m_context, [this, view](HtmlView::LoadStage stage) {
            if (stage == HtmlView::LoadStage::Shown)
                m_shown << !view->loadFailed();
        });
    }
    bool wait(int ms)
    {
        const int before = m_shown.size();
        return QTest::qWaitFor([&] { return m_shown.size() > before; }, ms);
    }
    // For a long text: waits as long as the view's renderer works at it
    // (on a busy machine it takes what it takes); false once it stopped.
    bool waitWhileWorking()
    {
        const int before = m_shown.size();
        return testsupport::waitWhileMoving([&] { return m_shown.size() > before; }, [this] {
            return WebRendererTicks(m_view->page());
        });
    }
    int count() const { return m_shown.size(); }
    void clear() { m_shown.clear(); }
    bool firstOk() const { return m_shown.value(0); }

private:
    HtmlView *m_view;
    QObject m_context;
    QList<bool> m_shown;
};
