#pragma once
// The offer to collect a folder's older mail, the mail the server holds but
// the store does not yet: at once up to the user's limit, above it the
// number the user chooses. A folder whose count is not known yet is kept
// pending and offered once its count arrives. GUI thread only.

#include <QObject>
#include <QSet>

class OldMailCollector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void collect(int folderId);
    // Collects a pending folder, now that its count is known.
    void collectIfPending(int folderId);
    const QSet<int> &pendingFolders() const { return m_pending; }

private:
    QSet<int> m_pending;
};
