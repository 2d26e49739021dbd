#include "browse/MailListModel.h"

MailListModel *MailListModel::instance()
{
    static MailListModel model;
    return &model;
}

MailListModel::SelectionSummary MailListModel::selectionSummary(const std::set<int> &ids) const
{
    SelectionSummary summary;
    for (int id : ids) {
        if (summary.count == 0)
            summary.firstId = id;
        ++summary.count;
        const auto size = m_sizes.find(id);
        if (size != m_sizes.end())
            summary.size += size->second;
    }
    return summary;
}
