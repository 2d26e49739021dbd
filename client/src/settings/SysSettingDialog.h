#pragma once
// The system settings window: one modeless window for the program, a long
// page in four sections (convention, writing, signature, advanced) with a
// west-side tab bar that jumps to them and follows the scrolling. It shows
// the stored settings items each time instance() is called and stores them
// at OK or Apply; the client lock is set, removed and changed at once
// through the lock dialog.

#include "basewidgets/Dialog.h"

#include <QProxyStyle>

class ComboBox;
class QButtonGroup;
class QCheckBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabBar;
class RichTextEdit;

// The tab texts of the settings window, drawn level on its west-side tabs.
class CustomTabStyle : public QProxyStyle {
public:
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

class SysSettingDialog : public Dialog {
    Q_OBJECT
public:
    // Made on the first call; every call shows the stored values again.
    static SysSettingDialog *instance();
    // Closes (and so releases) the window when there is one.
    static void closeInstance();
    static int closeInstanceCalls();

    void fillAccounts();

    QTabBar *tabBar() const { return m_tabBar; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QRadioButton *minimizeToTray() const { return m_minimzieToTray; }
    QRadioButton *exitProgram() const { return m_exitProgram; }
    QCheckBox *popupRemind() const { return m_isPopupRemind; }
    QCheckBox *playSound() const { return m_isPlaySound; }
    QCheckBox *defaultClient() const { return m_isSetDefaultClient; }
    QCheckBox *powerBoot() const { return m_isPowerBoot; }
    QFontComboBox *fontBox() const { return m_fontComboBox; }
    ComboBox *fontSizeBox() const { return m_fontSizeComboBox; }
    QPushButton *colorButton() const { return m_colorBtn; }
    QPushButton *selectColorButton() const { return m_selectColorBtn; }
    QPushButton *restoreDefaultsButton() const { return m_restoreDefaultBtn; }
    QCheckBox *autoRefer() const { return m_isAutoRefer; }
    QRadioButton *chinesePrefix() const { return m_chineseRbtn; }
    QRadioButton *englishPrefix() const { return m_englishRbtn; }
    QCheckBox *autoSaveDraft() const { return m_isAtuoSaveDraft; }
    QLineEdit *spacingEdit() const { return m_spacingEdit; }
    ComboBox *accountBox() const { return m_accountComboBox; }
    RichTextEdit *signEdit() const { return m_signRichTextEdit; }
    QCheckBox *useSign() const { return m_isUseSign; }
    QCheckBox *lockBox() const { return m_isSetLockPwd; }
    QPushButton *changeLockButton() const { return m_changeLockPwdBtn; }
    // The swatch's colour ("color" property).
    QString colorName() const;

public slots:
    void slotGetSignContent();
    void slotGetSettings();
    void slotSelectColor();
    void slotSaveSettings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    SysSettingDialog();

    void buildPage();
    QWidget *buildFrame();
    void createControls();
    void layOutRows(QWidget *page);
    void connectPage();
    void wireButtons();
    void setColor(const QString &name);
    void onUseSignClicked(bool on);
    void onLockClicked(bool on);
    void onScrolled(int value);
    // The slider position that shows the section's heading at the page's
    // top, measured on the page as laid out.
    int sectionTop(int section) const;
    void scrollToSection(int section);
    QString storedSign() const;

    QTabBar *m_tabBar;
    QScrollArea *m_scrollArea;
    QLabel *m_sectionLabels[4] = {};
    QRadioButton *m_minimzieToTray;
    QRadioButton *m_exitProgram;
    QCheckBox *m_isPopupRemind;
    QCheckBox *m_isPlaySound;
    QCheckBox *m_isSetDefaultClient;
    QCheckBox *m_isPowerBoot;
    QFontComboBox *m_fontComboBox;
    ComboBox *m_fontSizeComboBox;
    QPushButton *m_colorBtn;
    QPushButton *m_selectColorBtn;
    QPushButton *m_restoreDefaultBtn;
    QCheckBox *m_isAutoRefer;
    QRadioButton *m_chineseRbtn;
    QRadioButton *m_englishRbtn;
    QCheckBox *m_isAtuoSaveDraft;
    QLineEdit *m_spacingEdit;
    ComboBox *m_accountComboBox;
    RichTextEdit *m_signRichTextEdit;
    QCheckBox *m_isUseSign;
    QCheckBox *m_isSetLockPwd;
    QPushButton *m_changeLockPwdBtn;
};
