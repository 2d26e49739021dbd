#pragma once
// The mail list's header: paints its sections through its item delegate
// (MailListHeaderDelegate) and turns clicks into sorts of MailListModel.
// The first 60 pixels of the header are the three icon slots (read state,
// star, attachment), whatever section lies there.

#include <QHeaderView>

class MailListHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit MailListHeaderView(QWidget *parent = nullptr);

    // The sort column of a click at x (header coordinates) on a section;
    // -1 for none.
    static int sortColumnAt(int x, int logicalIndex);

public slots:
    void slotOnSectionClicked(int logicalIndex);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_releaseX = -1;  // where the click that Qt is reporting was released
};
