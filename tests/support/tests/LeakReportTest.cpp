// The sanitizer build's leak check in a program that holds Qt WebEngine:
// WebEngine's own allocations are passed over (tests/support/lsan.supp), a
// leak of our code that WebEngine called is reported.

#include "testsupport/HangLimit.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(LeakReport, OwnCodeCalledByWebEngineIsReportedAndWebEnginesOwnIsNot)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "leaks are looked for in the sanitizer build only";
#else
    QProcess probe;
    probe.start(QStringLiteral(ORVANA_WEB_LEAK_PROBE), QStringList());
    ASSERT_TRUE(probe.waitForFinished(testsupport::kHangLimitMs));
    const QString report = QString::fromUtf8(probe.readAllStandardError());
    ASSERT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "loaded") << report.toStdString();
    const QRegularExpression ours(
        QStringLiteral(R"(Direct leak of 41 byte\(s\) in 1 object\(s\) allocated from:\n.*\n.*interceptRequest)"));
    EXPECT_TRUE(ours.match(report).hasMatch()) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("SUMMARY: AddressSanitizer: 41 byte(s) leaked in 1 allocation(s).")))
        << report.toStdString();
#endif
}
