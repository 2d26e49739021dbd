#pragma once
// The mail list (a labelled pane until the list is built): its selection
// and the signal the preview follows.

#include <QLabel>

#include <set>

class MailListView : public QLabel {
    Q_OBJECT
public:
    explicit MailListView(QWidget *parent = nullptr);
    const std::set<int> &selectedIds() const { return m_selected; }
    void setSelectedIds(const std::set<int> &ids);
    void initAfterShown() {}

signals:
    void sigMailSelectionChanged();

private:
    std::set<int> m_selected;
};
