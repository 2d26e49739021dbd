#pragma once
// The attachment strip at the foot of the reader pane: the shown mail's
// attachments as icons with names and sizes. It opens an attachment with the
// desktop, with one of the programs the desktop associates with its type or
// with one the user picks, saves one, several or all of them, and marks the
// running search's terms in the names. Every file it hands out is the
// temporary copy that IMail::GetAttachment writes; it never reads the store.
// When the attachments need more than about a row, a bar at its foot
// collapses and expands it; every new mail starts expanded. GUI thread only.

#include <QListWidget>

class QssWidget;
class QLabel;
class QMenu;
class QPushButton;
struct DesktopApplication;

class AttachmentList : public QListWidget {
    Q_OBJECT
public:
    enum Role {
        AttachmentNameRole = 257,      // the name as IMail::Attachment gives it
        AttachmentKeysRole = 274,      // the search terms to mark (QStringList)
        AttachmentSizeTextRole = 276,  // the size as shown
    };

    explicit AttachmentList(QWidget *parent = nullptr);
    ~AttachmentList() override;

    // Lists the mail's attachments (none for -1 and the list's group ids).
    void setMailId(int mailId);
    int mailId() const { return m_mailId; }

    int expandedHeight() const;
    int collapsedHeight() const;
    bool isExpanded() const { return m_expanded; }
    QWidget *collapseBar() const;

    // Tests: the application chooser of "Open As" is used even where the
    // desktop portal answers.
    static void setPortalAllowed(bool allowed);

    // Opens an attachment's file with the desktop; a program or script (which
    // the desktop would run) only after the user agreed. False when nothing
    // was opened. Also the attachment manager's "Open".
    static bool openWithDesktop(const QString &path, QWidget *parent);

public slots:
    void applySearchKeys();
    void collapse();
    void expand();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int lastBottom() const;
    void fillOpenWithMenu();
    QStringList selectedPaths() const;
    QString selectedPath() const;
    void open();
    void openAs();
    void openWith(const DesktopApplication &application);
    void saveAs();
    void saveAll();

    int m_mailId = -1;
    QListWidgetItem *m_lastItem = nullptr;
    bool m_expanded = false;
    QssWidget *m_bar = nullptr;
    QPushButton *m_collapseButton = nullptr;
    QPushButton *m_expandButton = nullptr;
    QLabel *m_label = nullptr;
    QAction *m_openAction = nullptr;
    QAction *m_openAsAction = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_openWithMenu = nullptr;
};
