#pragma once
// A click as a person gives it, for the tests that take a road through the
// windows: only on a control a person can see and use. The control must be
// shown, enabled, in a window no modal dialog blocks, and be what lies under
// the pointer where the click lands (not scrolled out of its parent, not
// covered by a sibling); the click goes to what lies there, as the window
// system would send it. A control a person could not click fails the test
// and gets no click, so a road that is hidden or disabled is caught.
//
//     ASSERT_TRUE(testsupport::personClick(bar->findChild<QAbstractButton *>("calendarBtn")));

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// How a failure names a control: its class and object name.
inline std::string describeWidget(const QWidget *widget)
{
    std::string text = widget->metaObject()->className();
    if (!widget->objectName().isEmpty())
        text += " \"" + widget->objectName().toStdString() + "\"";
    return text;
}

// Why a person could not click `widget` at `at` (its own coordinates), and
// the widget that would take the click; empty when a person could.
inline std::string whyNotClickable(const QWidget *widget, QPoint at, QWidget **target = nullptr)
{
    if (!widget)
        return "there is no such control";
    const std::string name = describeWidget(widget);
    if (!widget->isVisible())
        return name + " is not shown";
    if (!widget->isEnabled())
        return name + " is disabled";
    QWidget *window = widget->window();
    if (window->isMinimized())
        return name + " is in a minimised window";
    if (!widget->rect().contains(at))
        return name + " is clicked outside itself";
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != window && !modal->isAncestorOf(window))
        return name + " is blocked by the modal " + describeWidget(modal);
    const QPoint inWindow = widget->mapTo(window, at);
    if (!window->rect().contains(inWindow))
        return name + " lies outside its window";
    QWidget *hit = window->childAt(inWindow);
    if (!hit)
        hit = window;
    if (hit != widget && !widget->isAncestorOf(hit))
        return name + " is covered by " + describeWidget(hit);
    if (target)
        *target = hit;
    return std::string();
}

// Clicks `widget` with `button` at `at` (its centre when null); fails, and
// does not click, where a person could not.
inline ::testing::AssertionResult personClick(QWidget *widget, Qt::MouseButton button = Qt::LeftButton,
                                              QPoint at = QPoint(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (widget && at.isNull())
        at = widget->rect().center();
    QWidget *target = nullptr;
    const std::string why = whyNotClickable(widget, at, &target);
    if (!why.empty())
        return ::testing::AssertionFailure() << "a person cannot click there: " << why;
    QWidget *window = widget->window();
    QTest::mouseClick(target, button, modifiers, target->mapFrom(window, widget->mapTo(window, at)));
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
