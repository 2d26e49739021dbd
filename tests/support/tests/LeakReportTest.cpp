// The sanitizer build's leak check where a library calls our code, whatever the unwinder's
// settings: a leak of our code that Qt WebEngine or the offscreen platform plugin called is
// reported, at the depth CTest gives and at the depth the suppressions file advises for a
// longer stack, by the fast unwinder and the slow one; where two frames are kept, the
// libraries' own allocations are passed over (tests/support/lsan.supp, lsan-two-frames.supp).

#include "testsupport/HangLimit.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

#ifdef __SANITIZE_ADDRESS__
namespace {

struct Probe {
    const char *program;
    const char *ready;    // what it prints when it ran as meant
    int bytes;            // what it loses
    const char *loser;    // the function that loses them
};

struct Settings {
    const char *lsanOptions; // empty: as CTest runs the test programs
    bool onlyOurs;           // the libraries' own leaks are passed over
};

// Runs the probe with LSAN_OPTIONS set as given; its report.
QString runProbe(const Probe &probe, const Settings &settings, std::string &out)
{
    QProcess process;
    if (*settings.lsanOptions) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LSAN_OPTIONS"), QString::fromLatin1(settings.lsanOptions));
        process.setProcessEnvironment(env);
    }
    process.start(QString::fromLatin1(probe.program), QStringList());
    EXPECT_TRUE(process.waitForFinished(testsupport::kHangLimitMs));
    out = process.readAllStandardOutput().trimmed().toStdString();
    return QString::fromUtf8(process.readAllStandardError());
}

void expectReported(const Probe &probe)
{
    const Settings table[] = {
        {"", true},
        {"fast_unwind_on_malloc=0", true},
        {"malloc_context_size=30", false},
        {"malloc_context_size=30:fast_unwind_on_malloc=0", false},
    };
    for (const Settings &settings : table) {
        SCOPED_TRACE(*settings.lsanOptions ? settings.lsanOptions : "as CTest runs it");
        std::string out;
        const QString report = runProbe(probe, settings, out);
        ASSERT_EQ(out, probe.ready) << report.toStdString();
        // The allocator's frame, then the function that lost the bytes.
        const QRegularExpression ours(QStringLiteral(R"(Direct leak of %1 byte\(s\) in 1 object\(s\) allocated from:\n.*\n.*%2)")
                                          .arg(probe.bytes)
                                          .arg(QLatin1String(probe.loser)));
        EXPECT_TRUE(ours.match(report).hasMatch()) << report.toStdString();
        if (settings.onlyOurs) {
            EXPECT_TRUE(report.contains(
                QStringLiteral("SUMMARY: AddressSanitizer: %1 byte(s) leaked in 1 allocation(s).").arg(probe.bytes)))
                << report.toStdString();
        }
    }
}

} // namespace
#endif

TEST(LeakReport, OwnCodeCalledByWebEngineIsReportedAndWebEnginesOwnIsNot)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "leaks are looked for in the sanitizer build only";
#else
    expectReported({ORVANA_WEB_LEAK_PROBE, "loaded", 41, "interceptRequest"});
#endif
}

TEST(LeakReport, OwnPaintEventOnTheOffscreenPlatformIsReportedAndThePluginsOwnIsNot)
{
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "leaks are looked for in the sanitizer build only";
#else
    expectReported({ORVANA_OFFSCREEN_LEAK_PROBE, "painted", 43, "paintEvent"});
#endif
}
