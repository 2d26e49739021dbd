#pragma once
// The account list of the wizard's account page: owns its model and its
// delegate and connects the delegate's tick boxes to the model.

#include <QListView>

#include <memory>

class UDiskAccountListModel;
class UDiskSelectListDelegate;

class UDiskUserSelectView : public QListView {
    Q_OBJECT
public:
    explicit UDiskUserSelectView(QWidget *parent = nullptr);
    ~UDiskUserSelectView() override;

    UDiskAccountListModel *accountModel() const { return m_model.get(); }

protected:
    // A press below the last row is swallowed.
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<UDiskAccountListModel> m_model;
    std::unique_ptr<UDiskSelectListDelegate> m_delegate;
};
