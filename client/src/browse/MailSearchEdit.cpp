// The mail list's search box: conditions typed as "field:term ".

#include "browse/MailSearchEdit.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace {

const char *const kRowPrefixes[] = {"  ", "  ", "     ", "     ", "  "};
constexpr int kDropdownHeight = 130;

} // namespace

MailSearchEdit::MailSearchEdit(QWidget *parent)
    : SearchEdit(tr("Search recive box"), parent)
    , m_fieldNames{tr("sender"), tr("recipients"), tr("subject"), tr("text"), tr("attachment")}
    , m_dropdown(new QListWidget)
{
    m_dropdown->setObjectName(QStringLiteral("SearchEditDropdownList"));
    // Clicking a row must not take the focus from the box (which hides the
    // drop-down before the click lands).
    m_dropdown->setFocusPolicy(Qt::NoFocus);
    m_dropdown->hide();
    connect(this, &QLineEdit::textChanged, this, &MailSearchEdit::onTextChanged);
    connect(m_dropdown, &QListWidget::itemClicked, this, &MailSearchEdit::slotOnItemClicked);
    connect(searchButton(), &QPushButton::clicked, this, [this] {
        commitConditions({});
        refreshText();
    });
}

MailSearchEdit::~MailSearchEdit()
{
    delete m_dropdown;  // it may live in another widget of the window
}

QString MailSearchEdit::conditionsText() const
{
    QString text;
    for (const auto &condition : m_conditions)
        text += m_fieldNames.value(condition.second) + QLatin1Char(':') + condition.first + QLatin1Char(' ');
    return text;
}

MailListModel::Conditions MailSearchEdit::withPending(SearchScope_e scope) const
{
    MailListModel::Conditions conditions = m_conditions;
    conditions.append({m_pending, scope});
    return conditions;
}

void MailSearchEdit::setTextSilently(const QString &text)
{
    m_settingText = true;
    setText(text);
    m_settingText = false;
}

void MailSearchEdit::refreshText()
{
    const QString text = conditionsText() + m_pending;
    setTextSilently(text);
    m_displayText = text;
}

void MailSearchEdit::commitConditions(const MailListModel::Conditions &conditions)
{
    if (m_dropdown)
        m_dropdown->hide();
    m_conditions.clear();
    for (const auto &condition : conditions) {
        const QString term = condition.first.trimmed();
        if (!term.isEmpty())
            m_conditions.append({term, condition.second});
    }
    if (m_conditions.isEmpty())
        MailListModel::instance()->clearSearch();
    else
        MailListModel::instance()->search(m_conditions);
    m_pending.clear();
    setFocus();
}

bool MailSearchEdit::parseEdit(const QString &text)
{
    // A space typed at the end.
    if (text == m_displayText + QLatin1Char(' '))
        return !m_displayText.isEmpty();
    // The space after the last condition deleted: its term is typed again.
    if (!m_conditions.isEmpty() && m_pending.isEmpty() && text + QLatin1Char(' ') == m_displayText) {
        m_pending = m_conditions.takeLast().first;
        return false;
    }
    // An edit after the conditions.
    const QString prefix = conditionsText();
    if (text.startsWith(prefix, Qt::CaseSensitive)) {
        m_pending = text.mid(prefix.size()).trimmed();
        return false;
    }
    // One character deleted inside the conditions: the condition it stood
    // in goes.
    if (text.size() == m_displayText.size() - 1) {
        int end = 0;
        for (int i = 0; i < m_conditions.size(); ++i) {
            end += m_conditions[i].first.size() + m_fieldNames.value(m_conditions[i].second).size() + 2;
            if (cursorPosition() < end) {
                m_conditions.removeAt(i);
                return true;
            }
        }
    }
    // Anything else inside the conditions is undone by the rewrite.
    return false;
}

void MailSearchEdit::onTextChanged()
{
    if (m_settingText)
        return;
    const QString text = this->text();
    if (text.isEmpty()) {
        commitConditions({});
        refreshText();
        return;
    }
    if (parseEdit(text))
        commitConditions(withPending(SEARCH_ALL));
    refreshText();
    showDropdown();
}

void MailSearchEdit::showDropdown()
{
    if (!m_dropdown)
        return;
    QWidget *host = window();
    if (m_dropdown->parentWidget() != host && host != this) {
        m_dropdown->setParent(host);
        m_dropdown->setFocusPolicy(Qt::NoFocus);
    }
    m_dropdown->clear();
    for (int scope = 0; scope < m_fieldNames.size(); ++scope)
        m_dropdown->addItem(QString::fromLatin1(kRowPrefixes[scope]) + m_fieldNames[scope]
                            + QStringLiteral("    ") + m_pending);
    m_dropdown->move(m_dropdown->parentWidget() ? mapTo(m_dropdown->parentWidget(), rect().bottomLeft())
                                                : mapToGlobal(rect().bottomLeft()));
    m_dropdown->setFixedSize(width(), kDropdownHeight);
    m_dropdown->show();
    m_dropdown->raise();
    setFocus();
}

void MailSearchEdit::slotOnItemClicked(QListWidgetItem *item)
{
    const int row = m_dropdown ? m_dropdown->row(item) : -1;
    if (row < SEARCH_SENDER || row > SEARCH_ATTACHMENT)
        return;
    commitConditions(withPending(static_cast<SearchScope_e>(row)));
    refreshText();
}

void MailSearchEdit::keyPressEvent(QKeyEvent *event)
{
    SearchEdit::keyPressEvent(event);
    if (!m_dropdown)
        return;
    const int rows = m_dropdown->count();
    const int current = m_dropdown->currentRow();
    switch (event->key()) {
    case Qt::Key_Down:
        if (!text().isEmpty())
            m_dropdown->setCurrentRow(current < 0 ? 0 : (current + 1 < rows ? current + 1 : -1));
        break;
    case Qt::Key_Up:
        if (!text().isEmpty())
            m_dropdown->setCurrentRow(current < 0 ? rows - 1 : current - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QListWidgetItem *item = m_dropdown->currentItem()) {
            emit m_dropdown->itemClicked(item);
        } else {
            commitConditions(withPending(SEARCH_ALL));
            refreshText();
        }
        break;
    default:
        break;
    }
}

void MailSearchEdit::focusOutEvent(QFocusEvent *event)
{
    SearchEdit::focusOutEvent(event);
    if (m_dropdown)
        m_dropdown->hide();
}
