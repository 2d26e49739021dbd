// The signature editor: its tool row, the formats it applies, lists,
// alignment, the format painter and what it inserts.

#include "settings/RichTextEdit.h"

#include "compose/CustomTextEdit.h"
#include "services/ShellServices.h"

#include "kelvane/CConfigMgr.h"

#include "basewidgets/ComboBox.h"
#include "basewidgets/CustomButton.h"
#include "basewidgets/CustomColor.h"
#include "basewidgets/CustomTable.h"
#include "basewidgets/FileChooser.h"
#include "basewidgets/HyperLinksDialog.h"
#include "basewidgets/TextUtil.h"
#include "basewidgets/WidgetUtil.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QEvent>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStylePainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Read once in the constructor and again by reapplyStyle() whenever a "type" property has changed,
// since the sheet's look can depend on that property.
const char kStyleSheet[] = ":/rs/richTextEdit.qss";
// Serves as the font of the edit widget and as the family slotSetDefaultFont() falls back to when
// the settings hold none.
const char kFamily[] = "Microsoft YaHei";
// These two values go to the shared palette through setBtnType() and come back in
// onPaletteColor(), where they decide between text colour and background. Both ends must use the
// same numbers.
constexpr int kTextColourButton = 0;
constexpr int kBackgroundButton = 1;

// One chooser for all editors, kept in a function-local static so that it exists from the first
// call on. While it is empty, slotInsertImage() opens the file dialog instead.
RichTextEdit::ImageChooser &imageChooser()
{
    static RichTextEdit::ImageChooser chooser;
    return chooser;
}

// Sets the property the style sheet can select on. Qt does not evaluate style rules again when a
// dynamic property changes, so callers follow this with reapplyStyle() to make the new look
// visible.
void setType(std::initializer_list<QWidget *> widgets, const char *type)
{
    for (QWidget *widget : widgets)
        widget->setProperty("type", QLatin1String(type));
}

// The font box is narrow: a family name longer than it ends in "..." rather
// than being cut off mid-letter (the list shows the names whole).
class EllipsisFontComboBox : public QFontComboBox {
protected:
    // Draws the frame and arrow first, then the label from an option whose text was shortened.
    // Just this local option is changed, so currentText() and the findText() in fontChanged()
    // still work with the whole family name.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        // The style's own text field rectangle leaves out the arrow and the frame, so the text is
        // elided to the width that is really free for it.
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        option.currentText = option.fontMetrics.elidedText(option.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

// Takes effect for all editors, open ones included, because the chooser is read at the moment an
// image is inserted. Passing an empty function brings the file dialog back.
void RichTextEdit::setImageChooser(ImageChooser chooser)
{
    imageChooser() = std::move(chooser);
}

// The order matters: the tools and menus must exist before the row is laid out, the text edit
// before connectTools(), and the size list before the two calls that look up a size in it.
RichTextEdit::RichTextEdit(QWidget *parent)
    : QssWidget(parent)
{
    // Comes before the first use of a ":/rs/" path, which the style sheet below and the menu icons
    // in buildMenus() need.
    InitShellResources();
    // The stored family stays "Microsoft YaHei"; it is shown in the interface font.
    QFont::insertSubstitution(QLatin1String(kFamily), GetCommonFont().family());
    setObjectName(QStringLiteral("RichTextEdit"));
    setStyleSheet(ReadAllText(QLatin1String(kStyleSheet)));
    buildTools();
    buildMenus();

    m_textEdit = new CustomTextEdit;
    m_textEdit->setObjectName(QStringLiteral("m_textEdit"));
    m_textEdit->setAcceptRichText(true);
    m_textEdit->setAutoAdjustHeight(false);
    // Focus given to this widget as a whole goes to the text, so callers need not know the inner
    // editor.
    setFocusProxy(m_textEdit);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 4, 0, 0);
    row->setSpacing(0);
    // The left halves of the four button pairs. They get no gap after them, so that a button and
    // its arrow touch and look like one control.
    QWidget *const pairFirsts[] = {m_textColorBtn, m_textBgColorBtn, m_numberBulletListBtn, m_alignBtn};
    const QList<QWidget *> controls = {m_comboFont, m_comboSize, m_textColorBtn, m_selectTextColorBtn,
                                       m_textBgColorBtn, m_selectBgColorBtn, m_separators[0], m_textBoldBtn,
                                       m_textItalicBtn, m_textUnderlineBtn, m_textStrikeOutBtn, m_separators[1],
                                       m_bulletListBtn, m_numberBulletListBtn, m_selectBulletBtn, m_separators[2],
                                       m_alignBtn, m_selectAlignBtn, m_separators[3], m_formatMatchBtn,
                                       m_undoBtn, m_redoBtn, m_separators[4], m_insertImageBtn,
                                       m_insertTableBtn, m_insertAnchorBtn};
    for (QWidget *control : controls) {
        row->addWidget(control);
        const bool paired = std::find(std::begin(pairFirsts), std::end(pairFirsts), control) != std::end(pairFirsts);
        if (!paired && control != m_insertAnchorBtn)
            row->addSpacing(4);
    }
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row);
    layout->addWidget(m_textEdit, 1);

    // Both halves of a pair are watched, because eventFilter() highlights the two together
    // whichever of them the pointer is over.
    for (QWidget *paired : {static_cast<QWidget *>(m_textColorBtn), static_cast<QWidget *>(m_selectTextColorBtn),
                            static_cast<QWidget *>(m_textBgColorBtn), static_cast<QWidget *>(m_selectBgColorBtn),
                            static_cast<QWidget *>(m_numberBulletListBtn), static_cast<QWidget *>(m_selectBulletBtn),
                            static_cast<QWidget *>(m_alignBtn), static_cast<QWidget *>(m_selectAlignBtn)})
        paired->installEventFilter(this);

    // fontChanged() finds a size by its text in this list. A size that is not a standard one, such
    // as 13, has no entry and leaves the box empty.
    for (int size : QFontDatabase::standardSizes())
        m_comboSize->addItem(QString::number(size));
    QFont font{QLatin1String(kFamily)};
    // A font set in pixels reports a point size of -1, so the fontChanged() call below finds no
    // entry for it. The size box gets its value from slotSetDefaultFont() at the end.
    font.setPixelSize(12);
    m_textEdit->setFont(font);
    // Called by hand because currentCharFormatChanged is not connected until connectTools().
    fontChanged(m_textEdit->font());
    connectTools();
    // Runs last: it needs the text edit and the filled size list, and with the signals connected
    // the tool row can follow the format it sets.
    slotSetDefaultFont();
}

RichTextEdit::~RichTextEdit() = default;

// The button has no parent yet; the constructor's layout adopts it. Without a focus policy, a
// click leaves the keyboard focus in the text, so the user can go on typing.
QPushButton *RichTextEdit::toolButton(const char *name, const QString &tip, bool checkable)
{
    auto *button = new QPushButton;
    button->setObjectName(QLatin1String(name));
    button->setToolTip(tip);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Recognised by the style sheet through the same "type" property that carries the hover state of
// the button pairs.
QLabel *RichTextEdit::separator()
{
    auto *label = new QLabel;
    label->setProperty("type", QStringLiteral("hSplit"));
    return label;
}

// Creates the widgets of the tool row without placing them. The constructor reads these members
// when it fills the layout, so a new tool must be made here and also be added to its list of
// controls.
void RichTextEdit::buildTools()
{
    m_comboFont = new EllipsisFontComboBox;
    m_comboFont->setObjectName(QStringLiteral("m_comboFont"));
    m_comboFont->setToolTip(tr("font"));
    // QFontComboBox is editable by default. Its line edit would then lie over the label that
    // EllipsisFontComboBox paints, and the shortened name would not show.
    m_comboFont->setEditable(false);
    m_comboSize = new ComboBox;
    m_comboSize->setObjectName(QStringLiteral("m_comboSize"));
    m_comboSize->setToolTip(tr("font_size"));
    // A colour pair has two jobs: this button applies the colour it holds at once, and the arrow
    // beside it opens the palette to choose another.
    m_textColorBtn = new CustomButton;
    m_textColorBtn->setObjectName(QStringLiteral("m_textColorBtn"));
    m_textColorBtn->setToolTip(tr("font_color"));
    m_textColorBtn->setFocusPolicy(Qt::NoFocus);
    m_selectTextColorBtn = toolButton("m_selectTextColorBtn", tr("font_color"));
    m_textBgColorBtn = new CustomButton;
    m_textBgColorBtn->setObjectName(QStringLiteral("m_textBgColorBtn"));
    m_textBgColorBtn->setToolTip(tr("background_color"));
    m_textBgColorBtn->setFocusPolicy(Qt::NoFocus);
    // Gives the button a defined colour, so a click before any choice in the palette applies
    // white.
    m_textBgColorBtn->setColor(Qt::white);
    m_selectBgColorBtn = toolButton("m_selectBgColorBtn", tr("background_color"));
    for (QLabel *&s : m_separators)
        s = separator();
    m_textBoldBtn = toolButton("m_textBoldBtn", tr("Bold"), true);
    m_textItalicBtn = toolButton("m_textItalicBtn", tr("Italic"), true);
    m_textUnderlineBtn = toolButton("m_textUnderlineBtn", tr("UnderLine"), true);
    m_textStrikeOutBtn = toolButton("m_textStrikeOutBtn", tr("StrikeOut"), true);
    m_bulletListBtn = toolButton("m_bulletListBtn", tr("bullet_List"));
    m_numberBulletListBtn = toolButton("m_numberBulletListBtn", tr("numberBulletList"));
    m_selectBulletBtn = toolButton("m_selectBulletBtn", tr("bullet_List"));
    m_alignBtn = toolButton("m_alignBtn", tr("align"));
    m_selectAlignBtn = toolButton("m_selectAlignBtn", QStringLiteral("align"));
    m_formatMatchBtn = toolButton("m_formatMatchBtn", tr("formatMatch"), true);
    m_undoBtn = toolButton("m_undoBtn", tr("undo"), true);
    m_redoBtn = toolButton("m_redoBtn", tr("redo"), true);
    // A new document has nothing to undo or redo. From here on the document's undoAvailable and
    // redoAvailable signals switch the two buttons.
    m_undoBtn->setEnabled(false);
    m_redoBtn->setEnabled(false);
    m_insertImageBtn = toolButton("m_insertImageBtn", tr("insertImage"));
    m_insertTableBtn = toolButton("m_insertTableBtn", tr("insertTable"));
    m_insertAnchorBtn = toolButton("m_insertAnchorBtn", tr("insertAnchor"));

    // Glyphs drawn with the interface font stand for the tools' pictures.
    const std::pair<QPushButton *, const char *> glyphs[] = {
        {m_selectTextColorBtn, "\u25BE"}, {m_selectBgColorBtn, "\u25BE"}, {m_textBoldBtn, "B"},
        {m_textItalicBtn, "I"},           {m_textUnderlineBtn, "U"},       {m_textStrikeOutBtn, "S"},
        {m_bulletListBtn, "\u2022"},      {m_numberBulletListBtn, "1."},   {m_selectBulletBtn, "\u25BE"},
        {m_alignBtn, "\u2261"},           {m_selectAlignBtn, "\u25BE"},    {m_formatMatchBtn, "\u00B6"},
        {m_undoBtn, "\u21B6"},            {m_redoBtn, "\u21B7"},           {m_insertImageBtn, "\u25A3"},
        {m_insertTableBtn, "\u25A6"},     {m_insertAnchorBtn, "@"}};
    for (const auto &glyph : glyphs)
        glyph.first->setText(QString::fromUtf8(glyph.second));
    QFont bold = m_textBoldBtn->font();
    bold.setBold(true);
    m_textBoldBtn->setFont(bold);
    QFont italic = m_textItalicBtn->font();
    italic.setItalic(true);
    m_textItalicBtn->setFont(italic);
}

// The order of the entries is a contract: textAlign() and bulletSelect() recognise an action by
// its index in the group. Inserting or moving an entry here means changing the cases there as
// well. The groups are exclusive by default, so the entry chosen last stays ticked.
void RichTextEdit::buildMenus()
{
    m_alignMenu = new QMenu(this);
    m_alignMenu->setObjectName(QStringLiteral("m_alignMenu"));
    m_alignGroup = new QActionGroup(this);
    // QT_TR_NOOP marks the texts for the translation tools without translating them; the tr() call
    // in the loop does that at run time.
    const struct {
        const char *text;
        const char *theme;
        const char *file;
    } aligns[] = {
        {QT_TR_NOOP("      &Left"), "format-justify-left", "editor_icon_ left.png"},
        {QT_TR_NOOP("      C&enter"), "format-justify-center", "editor_icon_ center.png"},
        {QT_TR_NOOP("      &Right"), "format-justify-right", "editor_icon_right.png"},
        {QT_TR_NOOP("      &IndentLeft"), "format-justify-right", "editor_icon_outdent.png"},
        {QT_TR_NOOP("      &IndentRight"), "format-justify-right", "editor_icon_indent.png"},
    };
    for (const auto &a : aligns) {
        // The desktop theme's icon is preferred, and the program's own picture serves where the
        // theme has none.
        const QIcon icon = QIcon::fromTheme(QLatin1String(a.theme),
                                            QIcon(QStringLiteral(":/rs/mailWriter/") + QLatin1String(a.file)));
        QAction *action = m_alignMenu->addAction(icon, tr(a.text));
        action->setCheckable(true);
        m_alignGroup->addAction(action);
    }
    m_bulletMenu = new QMenu(this);
    m_bulletMenu->setObjectName(QStringLiteral("m_bulletMenu"));
    m_bulletGroup = new QActionGroup(this);
    // Indexes run from 0 for None, 1 for Decimal and 2 for DecimalRight up to 7 for
    // CNDecimalBracket.
    for (const char *text : {QT_TR_NOOP("      &None"), QT_TR_NOOP("      Decimal"), QT_TR_NOOP("      DecimalRight"),
                             QT_TR_NOOP("      UpperAlpha"), QT_TR_NOOP("      LowerAlpha"),
                             QT_TR_NOOP("      LowerRoman"), QT_TR_NOOP("      CNDecimal"),
                             QT_TR_NOOP("      CNDecimalBracket")}) {
        QAction *action = m_bulletMenu->addAction(tr(text));
        action->setCheckable(true);
        m_bulletGroup->addAction(action);
    }
}

// To be called once, since a second call would connect the slots twice and, for example, undo two
// steps per click.
void RichTextEdit::connectTools()
{
    connect(m_textEdit, &CustomTextEdit::sigSelectText, this, &RichTextEdit::slotSelectText);
    connect(m_textEdit, &QTextEdit::currentCharFormatChanged, this, &RichTextEdit::currentCharFormatChanged);
    connect(m_textEdit, &CustomTextEdit::sigAnchor, this, &RichTextEdit::slotOpenAnchor);
    connect(m_textEdit, &CustomTextEdit::sigAddAttachmentList, this, &RichTextEdit::sigAddAttachmentList);
    // Bound to the document the editor has now. Giving the text edit another document would leave
    // the two buttons following the old one.
    connect(m_textEdit->document(), &QTextDocument::undoAvailable, m_undoBtn, &QPushButton::setEnabled);
    connect(m_textEdit->document(), &QTextDocument::redoAvailable, m_redoBtn, &QPushButton::setEnabled);
    connect(m_undoBtn, &QPushButton::clicked, this, [this] {
        m_textEdit->undo();
        m_textEdit->setFocus();
    });
    connect(m_redoBtn, &QPushButton::clicked, this, [this] {
        m_textEdit->redo();
        m_textEdit->setFocus();
    });
    // textActivated is sent for a choice by the user, not for setCurrentIndex(). fontChanged() can
    // therefore update the boxes as the cursor moves without formatting the text in turn.
    connect(m_comboFont, &QComboBox::textActivated, this, &RichTextEdit::slotTextFamily);
    connect(m_comboSize, &QComboBox::textActivated, this, &RichTextEdit::slotTextSize);
    // The format buttons use clicked rather than toggled for the same reason: setChecked() in
    // fontChanged() does not send clicked.
    connect(m_textBoldBtn, &QPushButton::clicked, this, &RichTextEdit::slotTextBold);
    connect(m_textItalicBtn, &QPushButton::clicked, this, &RichTextEdit::slotTextItalic);
    connect(m_textUnderlineBtn, &QPushButton::clicked, this, &RichTextEdit::slotTextUnderline);
    connect(m_textStrikeOutBtn, &QPushButton::clicked, this, &RichTextEdit::slotTextStrikeOut);
    connect(m_bulletListBtn, &QPushButton::clicked, this, &RichTextEdit::insertListDisc);
    connect(m_numberBulletListBtn, &QPushButton::clicked, this, &RichTextEdit::insertListDecimal);
    connect(m_alignBtn, &QPushButton::clicked, this, &RichTextEdit::slotShowAlignList);
    connect(m_selectAlignBtn, &QPushButton::clicked, this, &RichTextEdit::slotShowAlignList);
    connect(m_selectBulletBtn, &QPushButton::clicked, this, &RichTextEdit::slotShowBulletList);
    connect(m_selectTextColorBtn, &QPushButton::clicked, this, &RichTextEdit::slotTextColor);
    connect(m_selectBgColorBtn, &QPushButton::clicked, this, &RichTextEdit::slotTextBgColor);
    connect(m_textColorBtn, &QPushButton::clicked, this, &RichTextEdit::slotSetFontColor);
    connect(m_textBgColorBtn, &QPushButton::clicked, this, &RichTextEdit::slotSetBgColor);
    connect(m_formatMatchBtn, &QPushButton::clicked, this, &RichTextEdit::slotTextBrush);
    connect(m_insertImageBtn, &QPushButton::clicked, this, &RichTextEdit::slotInsertImage);
    connect(m_insertTableBtn, &QPushButton::clicked, this, &RichTextEdit::slotShowCustomTable);
    connect(m_insertAnchorBtn, &QPushButton::clicked, this, &RichTextEdit::insertAnchor);
    connect(m_alignGroup, &QActionGroup::triggered, this, &RichTextEdit::textAlign);
    connect(m_bulletGroup, &QActionGroup::triggered, this, &RichTextEdit::bulletSelect);
    // The palette is shared: only the answers meant for this editor's buttons count.
    connect(CustomColor::getInstance(), &CustomColor::sigSelectColor, this, &RichTextEdit::onPaletteColor);
}

QString RichTextEdit::toHtml() const
{
    return m_textEdit->toHtml();
}

QString RichTextEdit::toPlainText() const
{
    return m_textEdit->toPlainText();
}

// Loading text does not count as an edit, so isModify() afterwards tells whether the user has
// changed something.
void RichTextEdit::setPlainText(const QString &text)
{
    m_textEdit->setPlainText(text);
    m_textEdit->document()->setModified(false);
}

// Inserts at the cursor, replacing a selection. Clearing the flag also covers edits made before
// this call, so an owner that must keep those should read isModify() first.
void RichTextEdit::insertHtml(const QString &html)
{
    m_textEdit->insertHtml(html);
    m_textEdit->document()->setModified(false);
}

void RichTextEdit::insertPlainText(const QString &text)
{
    m_textEdit->insertPlainText(text);
    m_textEdit->document()->setModified(false);
}

// Puts an empty line before the signature. The first insertion leaves the cursor behind the blank
// line, so the signature follows it.
void RichTextEdit::insertSignHtml(const QString &html)
{
    m_textEdit->insertHtml(QStringLiteral("<html><body><div><br></div></body></html>"));
    m_textEdit->insertHtml(html);
    // Typing then begins at the top, above the signature.
    m_textEdit->moveCursor(QTextCursor::Start);
    m_textEdit->document()->setModified(false);
}

void RichTextEdit::clear()
{
    m_textEdit->clear();
}

void RichTextEdit::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    m_textEdit->moveCursor(operation, mode);
}

void RichTextEdit::setModify(bool modified)
{
    m_textEdit->document()->setModified(modified);
}

bool RichTextEdit::isModify() const
{
    return m_textEdit->document()->isModified();
}

// Leaves font, size, text colour, bold, italic, underline and alignment in the row. The hidden
// widgets stay alive, so fontChanged() and the connections can go on using them.
void RichTextEdit::hideExtendedTools()
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_textBgColorBtn, m_selectBgColorBtn, m_textStrikeOutBtn, m_separators[1], m_bulletListBtn,
             m_numberBulletListBtn, m_selectBulletBtn, m_formatMatchBtn, m_separators[3], m_redoBtn, m_undoBtn,
             m_separators[4], m_insertImageBtn, m_insertTableBtn, m_insertAnchorBtn})
        w->hide();
}

// The common end of the format slots. It changes just the properties set in the given format and
// leaves the others of the text as they are, then returns the focus to the text.
void RichTextEdit::mergeFormat(const QTextCharFormat &format)
{
    QTextCursor cursor = m_textEdit->textCursor();
    // textCursor() returns a copy. With a selection this formats the selected text, but without
    // one the format would vanish with the copy.
    cursor.mergeCharFormat(format);
    // Sets the format on the editor's own cursor, so text typed next takes it even when nothing is
    // selected.
    m_textEdit->mergeCurrentCharFormat(format);
    m_textEdit->setFocus();
}

// clicked arrives after the button has changed its state, so isChecked() is already the wanted
// state. The three slots below rely on this too.
void RichTextEdit::slotTextBold()
{
    QTextCharFormat format;
    format.setFontWeight(m_textBoldBtn->isChecked() ? QFont::Bold : QFont::Normal);
    mergeFormat(format);
}

void RichTextEdit::slotTextItalic()
{
    QTextCharFormat format;
    format.setFontItalic(m_textItalicBtn->isChecked());
    mergeFormat(format);
}

void RichTextEdit::slotTextUnderline()
{
    QTextCharFormat format;
    format.setFontUnderline(m_textUnderlineBtn->isChecked());
    mergeFormat(format);
}

void RichTextEdit::slotTextStrikeOut()
{
    QTextCharFormat format;
    format.setFontStrikeOut(m_textStrikeOutBtn->isChecked());
    mergeFormat(format);
}

void RichTextEdit::slotTextFamily(const QString &family)
{
    QTextCharFormat format;
    format.setFontFamily(family);
    mergeFormat(format);
}

void RichTextEdit::slotTextSize(const QString &size)
{
    const qreal points = size.toDouble();
    if (points <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(points);
    mergeFormat(format);
}

// Applies the colour the button holds without opening the palette, which repeats the last choice.
void RichTextEdit::slotSetFontColor()
{
    QTextCharFormat format;
    format.setForeground(QBrush(m_textColorBtn->getColor()));
    mergeFormat(format);
}

void RichTextEdit::slotSetBgColor()
{
    QTextCharFormat format;
    format.setBackground(QBrush(m_textBgColorBtn->getColor()));
    mergeFormat(format);
}

// Opens the shared palette under the colour button, even though the arrow beside it was clicked.
// The result arrives later in onPaletteColor().
void RichTextEdit::slotTextColor()
{
    CustomColor *palette = CustomColor::getInstance();
    palette->move(m_textColorBtn->mapToGlobal(QPoint(0, m_textColorBtn->height())));
    // Must be set before the user can choose, because the answer is sorted by this type.
    palette->setBtnType(kTextColourButton);
    palette->showNormal();
    palette->activateWindow();
}

void RichTextEdit::slotTextBgColor()
{
    CustomColor *palette = CustomColor::getInstance();
    palette->move(m_textBgColorBtn->mapToGlobal(QPoint(0, m_textBgColorBtn->height())));
    palette->setBtnType(kBackgroundButton);
    palette->showNormal();
    palette->activateWindow();
}

// Receives the palette's answer: formats the text and then stores the colour in the matching
// button, so that the next plain click on it applies the same colour.
void RichTextEdit::onPaletteColor(int type)
{
    // The palette serves other users with types of their own; their answers must not touch this
    // text.
    if (type != kTextColourButton && type != kBackgroundButton)
        return;
    const QColor color = CustomColor::getInstance()->getColor();
    if (!color.isValid())
        return;
    QTextCharFormat format;
    if (type == kTextColourButton)
        format.setForeground(QBrush(color));
    else
        format.setBackground(QBrush(color));
    mergeFormat(format);
    colorChanged(color, type == kBackgroundButton);
}

void RichTextEdit::colorChanged(const QColor &color, bool background)
{
    (background ? m_textBgColorBtn : m_textColorBtn)->setColor(color);
}

// Passes on the font alone. The colour buttons do not follow the cursor; they keep the last chosen
// colour.
void RichTextEdit::currentCharFormatChanged(const QTextCharFormat &format)
{
    fontChanged(format.font());
}

// Shows a font in the tool row without changing the text. Where a box has no matching entry,
// findText() gives -1 and the box becomes empty.
void RichTextEdit::fontChanged(const QFont &font)
{
    // QFontInfo names the family really used for drawing, so a font that is not installed appears
    // under the name of its replacement.
    m_comboFont->setCurrentIndex(m_comboFont->findText(QFontInfo(font).family(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_comboSize->setCurrentIndex(
        m_comboSize->findText(QString::number(font.pointSize()), Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_textBoldBtn->setChecked(font.bold());
    m_textItalicBtn->setChecked(font.italic());
    m_textUnderlineBtn->setChecked(font.underline());
    m_textStrikeOutBtn->setChecked(font.strikeOut());
}

// Applies the user's default font to the selection, or to the text typed next. Each missing
// setting falls back separately: the family to kFamily, the size to 12 points, the colour to
// black.
void RichTextEdit::slotSetDefaultFont()
{
    ShellServices *services = ShellServices::instance();
    QString family = services->item(CConfigMgr::SET_FONT_FAMILY);
    QString size = services->item(CConfigMgr::SET_FONT_SIZE);
    QString colour = services->item(CConfigMgr::SET_FONT_COLOR);
    if (family.isEmpty())
        family = QLatin1String(kFamily);
    if (size.isEmpty())
        size = QStringLiteral("12");
    if (colour.isEmpty())
        colour = QStringLiteral("#000000");
    QTextCharFormat format;
    format.setFontFamily(family);
    // Merging leaves unset properties untouched, so italic, strike-out, weight and underline are
    // switched off by name. Otherwise bold text would stay bold.
    format.setFontItalic(false);
    format.setFontStrikeOut(false);
    format.setFontWeight(QFont::Normal);
    format.setFontUnderline(false);
    format.setFontPointSize(size.toDouble());
    format.setForeground(QBrush(QColor(colour)));
    // Looks for the text of the setting, not its number: "12" finds its entry, while "12.0" would
    // not, although both give 12 points.
    m_comboSize->setCurrentIndex(m_comboSize->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive));
    mergeFormat(format);
}

void RichTextEdit::insertListDisc()
{
    slotTextStyle(1);
}

void RichTextEdit::insertListDecimal()
{
    slotTextStyle(4);
}

// Makes the paragraph a list item in the style with the given number: 1 is a disc, 4 is decimal,
// and a number outside 0 to 8 gives a disc. 0 takes the paragraph out of its list.
void RichTextEdit::slotTextStyle(int styleIndex)
{
    QTextCursor cursor = m_textEdit->textCursor();
    if (styleIndex == 0) {
        QTextBlockFormat none;
        // A block belongs to a list through its object index; -1 removes that link while the text
        // stays.
        none.setObjectIndex(-1);
        cursor.mergeBlockFormat(none);
        m_textEdit->setFocus();
        return;
    }
    // Entry 0 is there to keep the table in step with styleIndex; 0 itself has returned above.
    static const QTextListFormat::Style styles[] = {
        QTextListFormat::ListDisc,       QTextListFormat::ListDisc,       QTextListFormat::ListCircle,
        QTextListFormat::ListSquare,     QTextListFormat::ListDecimal,    QTextListFormat::ListLowerAlpha,
        QTextListFormat::ListUpperAlpha, QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman};
    const QTextListFormat::Style style =
        styleIndex > 0 && styleIndex <= 8 ? styles[styleIndex] : QTextListFormat::ListDisc;
    // Groups the indent change and the list creation, so one undo takes back both.
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    // Outside a list this is a fresh format whose style is undefined, so the test for a disc below
    // fails and the wanted style is set.
    QTextListFormat list = cursor.currentList() ? cursor.currentList()->format() : QTextListFormat();
    // The paragraph's indent moves into the list, with at least 1, and the block's own goes to 0,
    // since the two would add up. A block indent of 2 becomes list indent 2 and block indent 0.
    list.setIndent(block.indent() != 0 ? block.indent() : 1);
    block.setIndent(0);
    cursor.setBlockFormat(block);
    // Looks at the style the paragraph has, not the one asked for, so the number button also
    // removes a disc. Example: the first bullet click sets a disc at indent 1; the second finds
    // the disc and leaves indent 0 without a marker.
    if (list.style() == QTextListFormat::ListDisc) {
        // A second list command inside a disc list takes the marker away.
        list.setIndent(0);
        list.setStyle(QTextListFormat::ListStyleUndefined);
    } else {
        list.setStyle(style);
    }
    cursor.createList(list);
    cursor.endEditBlock();
    m_textEdit->setFocus();
}

// Setting the sheet anew makes Qt polish this widget and its children again, which is when rules
// that depend on "type" are matched. It is needed even though the sheet's text is the same.
void RichTextEdit::reapplyStyle()
{
    setStyleSheet(ReadAllText(QLatin1String(kStyleSheet)));
}

// Gives the paragraph the numbering chosen in the menu. Unlike slotTextStyle() it does not look at
// the current list, so choosing the same entry again does not remove the marker.
void RichTextEdit::bulletSelect(QAction *action)
{
    // The choice was made in the menu, so the highlight of the button pair is taken back here
    // instead of waiting for a hover event.
    setType({m_numberBulletListBtn, m_selectBulletBtn}, "hoverLeave");
    reapplyStyle();
    const int index = m_bulletGroup->actions().indexOf(action);
    // Starts from an empty format, so nothing carries over from the current list: changing from
    // DecimalRight to Decimal also drops the ")".
    QTextListFormat list;
    QTextListFormat::Style style = QTextListFormat::ListStyleUndefined;
    switch (index) {
    case 1:
        style = QTextListFormat::ListDecimal;
        break;
    case 2:
        style = QTextListFormat::ListDecimal;
        // Numbers read "1)" instead of the usual "1.".
        list.setNumberSuffix(QStringLiteral(")"));
        break;
    case 3:
        style = QTextListFormat::ListUpperAlpha;
        break;
    case 4:
        style = QTextListFormat::ListLowerAlpha;
        break;
    case 5:
        style = QTextListFormat::ListLowerRoman;
        break;
    default: // None; CNDecimal and CNDecimalBracket have no numbering of their own
        break;
    }
    QTextCursor cursor = m_textEdit->textCursor();
    cursor.beginEditBlock();
    QTextBlockFormat block = cursor.blockFormat();
    // The list lies one step deeper than the paragraph did: block indent 2 gives list indent 3.
    // Without a style the indent becomes 0, so the text returns to the margin.
    list.setIndent(style != QTextListFormat::ListStyleUndefined ? block.indent() + 1 : 0);
    block.setIndent(0);
    cursor.setBlockFormat(block);
    list.setStyle(style);
    cursor.createList(list);
    cursor.endEditBlock();
    m_textEdit->setFocus();
}

// Handles the alignment entries and the two indent entries of the same menu, told apart by their
// index in buildMenus().
void RichTextEdit::textAlign(QAction *action)
{
    setType({m_alignBtn, m_selectAlignBtn}, "hoverLeave");
    reapplyStyle();
    const int index = m_alignGroup->actions().indexOf(action);
    QTextCursor cursor = m_textEdit->textCursor();
    switch (index) {
    case 0:
        // AlignAbsolute keeps left at the left even in right-to-left text, where Qt would
        // otherwise mirror it. The same holds for right below.
        m_textEdit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case 1:
        m_textEdit->setAlignment(Qt::AlignHCenter);
        break;
    case 2:
        m_textEdit->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case 3: {
        QTextBlockFormat block = cursor.blockFormat();
        const int indent = block.indent() - 1;
        // Indent 3 goes to 2, but 2 goes straight to 0, because the reduced value 1 is below 2. An
        // indent of 0 gives -1 and stays 0.
        block.setIndent(indent < 2 ? 0 : indent);
        cursor.setBlockFormat(block);
        break;
    }
    case 4: {
        QTextBlockFormat block = cursor.blockFormat();
        block.setIndent(block.indent() + 1);
        cursor.setBlockFormat(block);
        break;
    }
    default:
        break;
    }
    m_textEdit->setFocus();
}

// exec() waits until the menu closes. The choice itself reaches textAlign() through the group's
// triggered signal, so the return value is not needed.
void RichTextEdit::slotShowAlignList()
{
    m_alignMenu->exec(m_alignBtn->mapToGlobal(QPoint(0, m_alignBtn->height())));
}

void RichTextEdit::slotShowBulletList()
{
    m_bulletMenu->exec(m_numberBulletListBtn->mapToGlobal(QPoint(0, m_numberBulletListBtn->height())));
}

// Takes up the format at the cursor; the next selection reported to slotSelectText() receives it.
// While a format is waiting, another click does not replace it.
void RichTextEdit::slotTextBrush()
{
    if (m_brushArmed)
        return;
    m_brushFormat = m_textEdit->currentCharFormat();
    m_brushArmed = true;
}

// Applies the waiting format to the new selection, once. If the text already has that format,
// nothing is changed, but the painter is still put away.
void RichTextEdit::slotSelectText(QString &)
{
    if (m_brushArmed && m_textEdit->currentCharFormat() != m_brushFormat) {
        // Copies chosen properties into a fresh format rather than merging the whole one, so that
        // things like a link address do not spread to the selected text.
        QTextCharFormat format;
        format.setFontFamily(m_brushFormat.fontFamily());
        format.setFontItalic(m_brushFormat.fontItalic());
        format.setFontStrikeOut(m_brushFormat.fontStrikeOut());
        // Weights are reduced to two: a semi-bold source, for instance, is painted as normal.
        format.setFontWeight(m_brushFormat.fontWeight() == QFont::Bold ? QFont::Bold : QFont::Normal);
        format.setFontUnderline(m_brushFormat.fontUnderline());
        format.setBackground(m_brushFormat.background());
        format.setForeground(m_brushFormat.foreground());
        format.setFontPointSize(m_brushFormat.fontPointSize());
        mergeFormat(format);
    }
    // Done for each selection report, with or without a waiting format, so that the painter works
    // for one selection and its button is released.
    m_brushArmed = false;
    m_formatMatchBtn->setChecked(false);
    m_textEdit->setFocus();
}

// Asks for a file, by the installed chooser or else the dialog, and inserts it under its path. An
// empty path means nothing was chosen, and the text stays unchanged.
void RichTextEdit::slotInsertImage()
{
    const QString path = imageChooser()
                             ? imageChooser()()
                             : ChooseOpenFileName(this, tr("Open Image"), QString(),
                                                  tr("Image Files (*.png *.jpg *.bmp)"));
    if (!path.isEmpty())
        m_textEdit->textCursor().insertImage(path);
    m_textEdit->setFocus();
}

void RichTextEdit::slotShowCustomTable()
{
    auto *table = new CustomTable;
    // The size picker has no parent to delete it, so it deletes itself when closed, also when no
    // size was picked.
    table->setAttribute(Qt::WA_DeleteOnClose);
    m_table = table;
    table->move(m_insertTableBtn->mapToGlobal(QPoint(0, m_insertTableBtn->height())));
    connect(table, &CustomTable::sigCreateTable, this, &RichTextEdit::slotInsertTable);
    table->show();
}

void RichTextEdit::slotInsertTable(int rows, int columns)
{
    // This slot runs inside the picker's own signal. deleteLater() waits for the event loop,
    // whereas deleting here would destroy the sender while it is still sending.
    if (m_table)
        m_table->deleteLater();
    QTextTableFormat format;
    format.setAlignment(Qt::AlignLeft);
    format.setBackground(QBrush(QColor(QStringLiteral("#ffffff"))));
    format.setCellPadding(0);
    format.setCellSpacing(0);
    // Half of the available text width, whatever the number of columns.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 50));
    m_textEdit->textCursor().insertTable(rows, columns, format);
    m_textEdit->setFocus();
}

void RichTextEdit::insertAnchor()
{
    HyperLinksDialog dialog;
    // The dialog answers with a message box code, not with QDialog::Accepted. The arg() call below
    // fills its four places in one pass, so a typed "%3" in the title stays as text and is not
    // replaced by the content.
    if (dialog.exec() == QMessageBox::Ok) {
        // The typed address, title and text are data: escaped inside the
        // quoted attributes and the element.
        const QString html = QStringLiteral("<a href=\"%1\" title=\"%2\" style=\"%4\">%3</a>")
                                 .arg(HtmlEscaped(dialog.getHyperLinksAddress()), HtmlEscaped(dialog.getTitle()),
                                      HtmlEscaped(dialog.getContent()),
                                      QStringLiteral("font-family:Microsoft YaHei;font-size:12pt;"));
        m_textEdit->insertHtml(html);
    }
    m_textEdit->setFocus();
}

void RichTextEdit::slotOpenAnchor(QString &target)
{
    QDesktopServices::openUrl(QUrl(target, QUrl::TolerantMode));
}

// Gives both halves of a pair the same hover look when the pointer enters or leaves either one.
bool RichTextEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        const std::pair<QWidget *, QWidget *> pairs[] = {{m_textColorBtn, m_selectTextColorBtn},
                                                         {m_textBgColorBtn, m_selectBgColorBtn},
                                                         {m_numberBulletListBtn, m_selectBulletBtn},
                                                         {m_alignBtn, m_selectAlignBtn}};
        const char *type = event->type() == QEvent::HoverEnter ? "hoverEnter" : "hoverLeave";
        for (const auto &pair : pairs)
            if (watched == pair.first || watched == pair.second) {
                setType({pair.first, pair.second}, type);
                reapplyStyle();
            }
    }
    // The event is only observed, so the button still gets it and can react to the hover itself.
    return QssWidget::eventFilter(watched, event);
}
