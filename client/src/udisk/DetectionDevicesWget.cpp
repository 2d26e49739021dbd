/*
 * Shows the removable drives and lets the user pick one, or look for them again, before the wizard
 * goes on. The model holds both the drive list and the selection: a click in the view is passed to
 * the model, and the drive letter is read back from there. Whenever the list may have changed,
 * updateDeviceState() has to run, since it switches between list and tip and opens or bars the way
 * forward. The two step buttons only end the dialog with a result code for the caller.
 */
#include "udisk/DetectionDevicesWget.h"

#include "udisk/UDiskDriverDelegate.h"
#include "udisk/UDiskSelectListModel.h"

#include "services/ShellServices.h"

#include "basewidgets/TextUtil.h"
#include "basewidgets/TitleBar.h"
#include "basewidgets/WidgetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

// The view and the two page widgets start without a parent and get one from the layouts below. The
// model and the delegate never get one: the unique_ptr members own them.
DetectionDevicesWget::DetectionDevicesWget(QWidget *parent)
    : Dialog(tr("Nimboudisk"), QMessageBox::NoButton, QMessageBox::NoButton, parent)
    , m_pDetectionBtn(MakeNamed<QPushButton>("m_pDetectionBtn"))
    , m_pPreStepBtn(MakeNamed<QPushButton>("m_pPreStepBtn"))
    , m_pNextStepBtn(MakeNamed<QPushButton>("m_pNextStepBtn"))
    , m_pTopWget(new QWidget)
    , m_pMiddleWget(new QWidget)
    , m_pPicLab(MakeNamed<QLabel>("m_pPicLab"))
    , m_pTipsLab(MakeNamed<QLabel>("m_pTipsLab"))
    , m_pSelectLab(MakeNamed<QLabel>("m_pSelectLab"))
    , m_pLineLab(MakeNamed<QLabel>("m_pLineLab"))
    , m_pListView(new QListView)
{
    InitShellResources();
    m_pTopWget->setObjectName(QStringLiteral("m_pTopWget"));
    m_pMiddleWget->setObjectName(QStringLiteral("m_pMiddleWget"));
    m_pListView->setObjectName(QStringLiteral("m_pListView"));
    m_pListView->setViewMode(QListView::IconMode);
    m_pListView->setResizeMode(QListView::Adjust);
    m_pListView->setSpacing(5);
    // Icon mode lets the user drag items about by default; Static pins the tiles to their places.
    m_pListView->setMovement(QListView::Static);
    m_model = std::make_unique<UDiskSelectListModel>();
    m_delegate = std::make_unique<UDiskDriverDelegate>();
    m_pListView->setModel(m_model.get());
    m_pListView->setItemDelegate(m_delegate.get());

    auto *content = new QVBoxLayout(contentWidget());
    content->setSpacing(0);
    content->setContentsMargins(1, 1, 1, 1);
    content->addWidget(m_pTopWget);
    content->addWidget(m_pMiddleWget);
    content->addWidget(m_pLineLab);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->setContentsMargins(20, 10, 20, 10);
    buttons->addWidget(m_pDetectionBtn);
    buttons->addStretch();
    buttons->addWidget(m_pPreStepBtn);
    buttons->addSpacing(10);
    buttons->addWidget(m_pNextStepBtn);
    content->addLayout(buttons);

    auto *top = new QVBoxLayout(m_pTopWget);
    top->setSpacing(0);
    top->setContentsMargins(20, 20, 0, 20);
    auto *selectRow = new QHBoxLayout;
    selectRow->setContentsMargins(10, 0, 0, 0);
    selectRow->addWidget(m_pSelectLab);
    top->addLayout(selectRow);
    top->addSpacing(10);
    top->addWidget(m_pListView);

    auto *middle = new QHBoxLayout(m_pMiddleWget);
    middle->setSpacing(0);
    // The picture is 32 wide behind a left margin of 50 and a gap of 10, so the tip starts 92
    // pixels in and takes the rest of the row.
    middle->setContentsMargins(50, 100, 20, 100);
    m_pPicLab->setFixedSize(32, 32);
    middle->addWidget(m_pPicLab);
    middle->addSpacing(10);
    middle->addWidget(m_pTipsLab, 1);

    // Has to come after the model is made and both page widgets are in the layout:
    // setVisible(true) on a widget still without a parent would open it as a window of its own.
    updateDeviceState();
    if (QWidget *buttonRow = findChild<QWidget *>(QStringLiteral("bottomWidget")))
        buttonRow->hide();
    setStyleSheet(ReadAllText(QStringLiteral(":/rs/detectiondeviceswget.qss")));
    setFixedSize(500, 380);
    getTitleBar()->setPopuParam(true);

    m_pDetectionBtn->setText(tr("redetection"));
    m_pPreStepBtn->setText(tr("last step"));
    m_pNextStepBtn->setText(tr("next step"));
    m_pTipsLab->setText(tr("No device, please reDetection"));
    m_pSelectLab->setText(tr("please select device"));

    connect(m_pDetectionBtn, &QPushButton::clicked, this, &DetectionDevicesWget::slotReDetection);
    connect(m_pPreStepBtn, &QPushButton::clicked, this, &DetectionDevicesWget::slotPreStep);
    connect(m_pNextStepBtn, &QPushButton::clicked, this, &DetectionDevicesWget::slotNextStep);
    connect(m_pListView, &QListView::clicked, m_model.get(), &UDiskSelectListModel::slotIndexClicked);
}

// The unique_ptr members are destroyed before the QWidget base deletes its children, so the view
// outlives its model and delegate for a moment.
DetectionDevicesWget::~DetectionDevicesWget()
{
    // The view lets go of its model and delegate before they go.
    m_pListView->setModel(nullptr);
    m_pListView->setItemDelegate(nullptr);
}

char DetectionDevicesWget::selectedDrive() const
{
    return m_model->selectedDrive();
}

void DetectionDevicesWget::updateDeviceState()
{
    // With two drives the list shows and "next step" is enabled; with none the tip shows and only
    // the other two buttons work.
    const bool found = m_model->rowCount() > 0;
    m_pMiddleWget->setVisible(!found);
    m_pTopWget->setVisible(found);
    m_pNextStepBtn->setEnabled(found);
}

void DetectionDevicesWget::slotReDetection()
{
    // The refresh comes first because the page state is taken from the new row count.
    m_model->refresh();
    updateDeviceState();
}

void DetectionDevicesWget::slotPreStep()
{
    done(QMessageBox::No);
}

void DetectionDevicesWget::slotNextStep()
{
    done(QMessageBox::Ok);
}
