#pragma once
// The mail list's model. What the shell asks of it: the summary of a
// selection for the preview pane.

#include <QtGlobal>

#include <map>
#include <set>

class MailListModel {
public:
    struct SelectionSummary {
        int count = 0;
        qint64 size = 0;
        int firstId = 0;
    };

    static MailListModel *instance();
    SelectionSummary selectionSummary(const std::set<int> &ids) const;
    // Sizes of the mails the list shows, by id.
    void setMailSize(int mailId, qint64 size) { m_sizes[mailId] = size; }

private:
    std::map<int, qint64> m_sizes;
};
