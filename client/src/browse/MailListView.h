#pragma once
// The mail list (a labelled pane until the list is built): its selection
// and the signal the preview follows.

#include <QLabel>
#include <QModelIndex>
#include <QSet>

class MailListView : public QLabel {
    Q_OBJECT
public:
    explicit MailListView(QWidget *parent = nullptr);
    const QSet<int> &selectedIds() const { return m_selected; }
    void setSelectedIds(const QSet<int> &ids);
    void initAfterShown() {}
    // Whether the row's mail is selected (the row painter asks).
    bool isRowSelected(const QModelIndex &index) const;

signals:
    void sigMailSelectionChanged();

private:
    QSet<int> m_selected;
};
