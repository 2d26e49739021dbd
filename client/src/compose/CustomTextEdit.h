#pragma once
// A text edit for the writer's subject field and the signature editor: five
// edit commands in its menu, files dropped or pasted into it handed on as
// attachments, an optional height that follows the length of the text, an
// optional character limit, a single-line mode in which Enter does nothing,
// clicks on links reported, highlighting of a word, and a modified flag.

#include <QStringList>
#include <QTextEdit>

class QAction;

class CustomTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit CustomTextEdit(QWidget *parent = nullptr);

    // Whether a resize re-fits the height (true at first).
    void setAutoAdjustHeight(bool on);
    // Largest number of characters of the plain text; enforced from this call on.
    void setCharacterLimit(int length);
    // Single-line mode: Enter is ignored and pasted text keeps its first line.
    void setIgnoreEnter(bool on);
    // 26, 52 or 78 pixels for a text of about one, two or three field widths.
    void adjustHeight();
    void setModify(bool modified);
    bool isModify() const;
    // Gives every case-sensitive occurrence of `text` a yellow background.
    void highlightText(const QString &text);

signals:
    void sigSelectText(QString &text);
    void sigAnchor(QString &target);
    void sigAddAttachmentList(QStringList &fileNames);

public slots:
    void slotTextChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void deleteForward();

    bool m_autoHeight = true;
    int m_maxLength = 0;
    bool m_ignoreEnter = false;
    bool m_limitConnected = false;
    QAction *m_cutAction;
    QAction *m_copyAction;
    QAction *m_pasteAction;
    QAction *m_deleteAction;
    QAction *m_selectAllAction;
};
