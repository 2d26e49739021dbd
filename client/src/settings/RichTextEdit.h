#pragma once
// The rich-text editor of the signatures: a row of formatting tools (font,
// size, colours, bold, italic, underline, strike-out, lists, alignment and
// indent, format painter, undo, redo, image, table, link) above a text area.
// The system settings window hides the extended tools and reads the content
// as HTML or plain text.

#include "basewidgets/QssWidget.h"

#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>

class ComboBox;
class CustomButton;
class CustomTable;
class CustomTextEdit;
class QAction;
class QActionGroup;
class QFontComboBox;
class QLabel;
class QMenu;
class QPushButton;

class RichTextEdit : public QssWidget {
    Q_OBJECT
public:
    explicit RichTextEdit(QWidget *parent = nullptr);
    ~RichTextEdit() override;

    QString toHtml() const;
    QString toPlainText() const;
    // The content replaced (setPlainText) or added at the cursor; none of
    // them marks the document modified.
    void setPlainText(const QString &text);
    void insertHtml(const QString &html);
    void insertPlainText(const QString &text);
    // An empty line, then the signature, the cursor back at the start.
    void insertSignHtml(const QString &html);
    void clear();
    void moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    void setModify(bool modified);
    bool isModify() const;
    // Leaves font, size, text colour, bold, italic, underline and alignment.
    void hideExtendedTools();

    CustomTextEdit *textEdit() const { return m_textEdit; }
    // Test seams: the image chosen by the file dialog (empty: cancelled).
    using ImageChooser = std::function<QString()>;
    static void setImageChooser(ImageChooser chooser);

signals:
    void sigAddAttachmentList(QStringList &fileNames);

public slots:
    void slotTextBold();
    void slotTextItalic();
    void slotTextUnderline();
    void slotTextStrikeOut();
    void slotTextFamily(const QString &family);
    void slotTextSize(const QString &size);
    void slotSetFontColor();
    void slotSetBgColor();
    void slotTextColor();
    void slotTextBgColor();
    void slotTextStyle(int styleIndex);
    void insertListDisc();
    void insertListDecimal();
    void bulletSelect(QAction *action);
    void textAlign(QAction *action);
    void slotShowAlignList();
    void slotShowBulletList();
    void slotTextBrush();
    void slotSelectText(QString &text);
    void slotInsertImage();
    void slotShowCustomTable();
    void slotInsertTable(int rows, int columns);
    void insertAnchor();
    void slotOpenAnchor(QString &target);
    void currentCharFormatChanged(const QTextCharFormat &format);
    void slotSetDefaultFont();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *toolButton(const char *name, const QString &tip, bool checkable = false);
    QLabel *separator();
    void buildTools();
    void buildMenus();
    void connectTools();
    void mergeFormat(const QTextCharFormat &format);
    void fontChanged(const QFont &font);
    void colorChanged(const QColor &color, bool background);
    void onPaletteColor(int type);
    void reapplyStyle();

    QFontComboBox *m_comboFont;
    ComboBox *m_comboSize;
    CustomButton *m_textColorBtn;
    QPushButton *m_selectTextColorBtn;
    CustomButton *m_textBgColorBtn;
    QPushButton *m_selectBgColorBtn;
    QPushButton *m_textBoldBtn;
    QPushButton *m_textItalicBtn;
    QPushButton *m_textUnderlineBtn;
    QPushButton *m_textStrikeOutBtn;
    QPushButton *m_bulletListBtn;
    QPushButton *m_numberBulletListBtn;
    QPushButton *m_selectBulletBtn;
    QPushButton *m_alignBtn;
    QPushButton *m_selectAlignBtn;
    QPushButton *m_formatMatchBtn;
    QPushButton *m_undoBtn;
    QPushButton *m_redoBtn;
    QPushButton *m_insertImageBtn;
    QPushButton *m_insertTableBtn;
    QPushButton *m_insertAnchorBtn;
    QLabel *m_separators[5];
    CustomTextEdit *m_textEdit;
    QMenu *m_alignMenu;
    QMenu *m_bulletMenu;
    QActionGroup *m_alignGroup;
    QActionGroup *m_bulletGroup;
    QPointer<CustomTable> m_table;

    QTextCharFormat m_brushFormat;
    bool m_brushArmed = false;
};
