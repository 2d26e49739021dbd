// The reader's subject line.
#include "browse/MailSubject.h"

#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace {

// A run of more letters than this gets a space after it.
constexpr int kLongRun = 100;
// Only parts at least this wide (in pixels) are broken.
constexpr int kWidePart = 720;

// "Letters" are the codes from 'A' to 'z', the six signs between them too.
bool isLetter(QChar c)
{
    return c.unicode() >= 65 && c.unicode() <= 122;
}

bool hasLongRun(const QString &part)
{
    int run = 0;
    for (QChar c : part) {
        if (run > kLongRun)
            return true;
        run = isLetter(c) ? run + 1 : 0;
    }
    return false;
}

} // namespace

MailSubject::MailSubject(QWidget *parent) : QLabel(parent), m_menu(std::make_unique<QMenu>())
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setMinimumWidth(10);
    // A subject comes from the mail: shown as it is, never as rich text
    // (which would show its pictures and links).
    setTextFormat(Qt::PlainText);

    m_copyAction = m_menu->addAction(tr("Copy"));
    QAction *selectAll = m_menu->addAction(tr("Select All"));
    connect(m_copyAction, &QAction::triggered, this,
            [this] { QApplication::clipboard()->setText(selectedText(), QClipboard::Clipboard); });
    connect(selectAll, &QAction::triggered, this, [this] { setSelection(0, text().size()); });
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        m_copyAction->setEnabled(!selectedText().isEmpty());
        m_menu->popup(mapToGlobal(position));
    });
}

MailSubject::~MailSubject() = default;

QString MailSubject::brokenSubject(const QString &subject)
{
    if (subject.size() < kLongRun)
        return subject;
    const QStringList parts = subject.split(QLatin1Char(' '));
    bool longRun = false;
    for (const QString &part : parts)
        if (part.size() > kLongRun && hasLongRun(part)) {
            longRun = true;
            break;
        }
    if (!longRun)
        return subject;

    QString result;
    for (const QString &part : parts) {
        if (part.size() >= kLongRun && GetStringWidth(part) >= kWidePart) {
            int run = 0;
            for (QChar c : part) {
                result += c;
                if (run > kLongRun) {
                    result += QLatin1Char(' ');
                    run = 0;
                } else {
                    run = isLetter(c) ? run + 1 : 0;
                }
            }
        } else {
            result += part;
        }
        result += QLatin1Char(' ');
    }
    return result;
}

void MailSubject::setSubject(const QString &subject)
{
    setText(brokenSubject(subject));
}
