// The mail list's search box: conditions typed as "field:term ".

#include "browse/MailSearchEdit.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVector>

#include <algorithm>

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
    const QString typed = this->text();
    if (text != typed) {
        // The caret keeps its place in what did not change, so the next key
        // lands where the person put it (the text before it and after it
        // is matched from either end).
        const int cursor = cursorPosition();
        int same = 0;
        while (same < text.size() && same < typed.size() && text[same] == typed[same])
            ++same;
        int sameEnd = 0;
        while (sameEnd < text.size() - same && sameEnd < typed.size() - same
               && text[text.size() - 1 - sameEnd] == typed[typed.size() - 1 - sameEnd])
            ++sameEnd;
        setTextSilently(text);
        if (cursor <= same)
            setCursorPosition(cursor);
        else if (cursor >= typed.size() - sameEnd)
            setCursorPosition(text.size() - (typed.size() - cursor));
        else
            setCursorPosition(text.size() - sameEnd);
    }
    m_displayText = text;
}

void MailSearchEdit::runSearch()
{
    if (m_conditions.isEmpty())
        MailListModel::instance()->clearSearch();
    else
        MailListModel::instance()->search(m_conditions);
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
    runSearch();
    m_pending.clear();
    setFocus();
}

MailSearchEdit::Edit MailSearchEdit::parseEdit(const QString &text)
{
    // A space typed at the end.
    if (text == m_displayText + QLatin1Char(' '))
        return m_displayText.isEmpty() ? Edit::Nothing : Edit::CommitPending;
    // The space after the last condition deleted: its term is typed again.
    if (!m_conditions.isEmpty() && m_pending.isEmpty() && text + QLatin1Char(' ') == m_displayText) {
        m_pending = m_conditions.takeLast().first;
        return Edit::Nothing;
    }
    // An edit after the conditions.
    const QString prefix = conditionsText();
    if (text.startsWith(prefix, Qt::CaseSensitive)) {
        m_pending = text.mid(prefix.size()).trimmed();
        return Edit::Nothing;
    }
    // Any other edit (inside the conditions, over them, of the whole text
    // selected): the text is the search, as the person left it.
    const MailListModel::Conditions before = m_conditions;
    readText(withoutNamesHit(text));
    return m_conditions == before ? Edit::Nothing : Edit::Conditions;
}

QString MailSearchEdit::withoutNamesHit(const QString &text) const
{
    const QString &shown = m_displayText;
    if (text.size() >= shown.size())
        return text;
    // What was deleted: shown[from, to), the rest as it was.
    int from = 0;
    while (from < text.size() && text[from] == shown[from])
        ++from;
    int kept = 0;
    while (kept < text.size() - from && text[text.size() - 1 - kept] == shown[shown.size() - 1 - kept])
        ++kept;
    const int to = shown.size() - kept;
    if (text != shown.left(from) + shown.mid(to))
        return text;
    // A field's name is the box's writing, not a term: a deletion that
    // reaches into one takes its condition whole, as its term would read
    // as another condition of all fields, written with a name again.
    int cutFrom = from, cutTo = to, at = 0;
    for (const auto &condition : m_conditions) {
        const int name = m_fieldNames.value(condition.second).size() + 1;
        const int written = name + condition.first.size() + 1;
        if (from < at + name && to > at) {
            cutFrom = std::min(cutFrom, at);
            cutTo = std::max(cutTo, at + written);
        }
        at += written;
    }
    return shown.left(cutFrom) + shown.mid(cutTo);
}

void MailSearchEdit::readText(const QString &text)
{
    const MailListModel::Conditions known = m_conditions;
    QVector<bool> taken(known.size(), false);
    m_conditions.clear();
    m_pending.clear();
    int at = 0;
    while (at < text.size()) {
        if (text[at].isSpace()) {
            ++at;
            continue;
        }
        // A condition as the box wrote it, whole (its term may hold blanks).
        bool whole = false;
        for (int i = 0; i < known.size() && !whole; ++i) {
            const QString written = m_fieldNames.value(known[i].second) + QLatin1Char(':') + known[i].first
                                    + QLatin1Char(' ');
            if (!taken[i] && text.midRef(at).startsWith(written)) {
                taken[i] = whole = true;
                m_conditions.append(known[i]);
                at += written.size();
            }
        }
        if (whole)
            continue;
        int end = at;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        const QString word = text.mid(at, end - at);
        at = end;
        if (end == text.size()) {
            m_pending = word; // not ended by a blank: still being typed
            break;
        }
        // "field:term" names its field; any other word is looked for in all
        // of them, as a word ended by a space is.
        SearchScope_e scope = SEARCH_ALL;
        QString term = word;
        for (int field = 0; field < m_fieldNames.size(); ++field) {
            const QString name = m_fieldNames[field] + QLatin1Char(':');
            if (word.startsWith(name)) {
                scope = static_cast<SearchScope_e>(field);
                term = word.mid(name.size());
                break;
            }
        }
        if (!term.isEmpty())
            m_conditions.append({term, scope});
    }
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
    switch (parseEdit(text)) {
    case Edit::CommitPending:
        commitConditions(withPending(SEARCH_ALL));
        break;
    case Edit::Conditions:
        runSearch();
        break;
    case Edit::Nothing:
        break;
    }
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
