/*
 * Helpers that widgets share: text measured in one common font, small ready-made widgets, account
 * and file icons, save dialogs and window placement. Both AccountPixmap forms reduce their input
 * to a seed and a letter, and disc paints the picture or finds it in the cache. The SaveAs forms
 * and SaveInto ask for a target through the file choosers, leave the copying to the basewidgets
 * copy functions and show a returned error in a Messagebox; they share the folder kept by
 * lastFolder. WindowPlaceText writes the string that PlaceWindow reads back.
 */
#include "basewidgets/WidgetUtil.h"
#include "basewidgets/FileChooser.h"
#include "basewidgets/Messagebox.h"
#include "FileSave.h"

#include <QFileIconProvider>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QDir>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QPixmapCache>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr int kAccountPicture = 24;

QPixmap disc(uint seed, const QString &letter)
{
    // The key holds both inputs that change the picture; a further drawing parameter would have to
    // join it, or a wrong cached disc would be returned.
    const QString key = QStringLiteral("basewidgets/account/%1/%2").arg(seed).arg(letter);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;

    static const QColor hues[] = {QColor("#2e94d1"), QColor("#3dce3d"), QColor("#f5a623"), QColor("#9b59b6"),
                                  QColor("#e74c3c"), QColor("#1abc9c"), QColor("#34495e"), QColor("#d35400")};
    QPixmap pixmap(kAccountPicture, kAccountPicture);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The remainder keeps the index within the eight colours: seed 10 gives 10 % 8 = 2, the third
    // one.
    painter.setBrush(hues[seed % (sizeof hues / sizeof hues[0])]);
    painter.drawEllipse(pixmap.rect());
    QFont font = GetCommonFont();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, letter);
    // Painting ends before the pixmap is copied into the cache, as it should not be shared while a
    // painter is active on it.
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Where the last save dialog ended, so the next one opens there.
QString &lastFolder()
{
    // Set on the first call only; callers change it through the returned reference, and it lasts
    // as long as the process.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder;
}

} // namespace

QFont GetCommonFont()
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(12);
    return font;
}

int GetStringWidth(const QString &text)
{
    return QFontMetrics(GetCommonFont()).horizontalAdvance(text);
}

QString GetShownText(const QRect &rect, const QString &text, const QFont &font)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, rect.width()));
}

int CharCountForShow(const QFontMetrics &metrics, int width, const QString &text)
{
    // The widths of prefixes grow with their length: find the longest that fits.
    int low = 0;
    int high = text.size();
    while (low < high) {
        // Rounding up keeps mid above low, so each pass shrinks the range. Rounded down, low 3 and
        // high 4 would give mid 3 and could loop forever.
        const int mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    // A cut between the two halves of a surrogate pair would leave half a character, so the count
    // steps back by one.
    if (low > 0 && low < text.size() && text.at(low - 1).isHighSurrogate())
        --low;
    return low;
}

QLabel *MakeLabel(const QString &text, Qt::Alignment alignment)
{
    // Created without a parent, so it belongs to the caller until a layout or parent takes it.
    auto *label = new QLabel(text);
    label->setAlignment(alignment);
    return label;
}

QPushButton *MakeRadiusButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setProperty("radius", true);
    // Inside a QDialog a push button is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    return button;
}

QWidget *MakeSeparator()
{
    auto *line = new QWidget;
    // The style rule below selects by this name, so the two must change together.
    line->setObjectName("Separator");
    line->setFixedWidth(1);
    line->setMinimumHeight(20);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("QWidget#Separator { background: #e5e5e5; }"));
    return line;
}

QPixmap AccountPixmap(int accountId)
{
    // A negative id gives a null pixmap; other ids give a disc without a letter.
    if (accountId < 0)
        return QPixmap();
    return disc(uint(accountId), QString());
}

QPixmap AccountPixmap(const QString &address)
{
    // Normalising first makes "Bob " and "bob" hash alike, so both get the same colour and letter.
    const QString bare = address.trimmed().toLower();
    const QString letter = bare.isEmpty() ? QString() : bare.left(1).toUpper();
    // A hash that stays the same from run to run (qHash is seeded per process).
    uint seed = 2166136261u;
    // Unsigned overflow wraps by definition here. Changing a constant or the order of xor and
    // multiply would recolour existing addresses.
    for (const QChar c : bare)
        seed = (seed ^ c.unicode()) * 16777619u;
    return disc(seed, letter);
}

QIcon AccountIcon(const QString &address)
{
    return QIcon(AccountPixmap(address));
}

QStringList DroppedFilePaths(const QList<QUrl> &urls)
{
    QStringList paths;
    // URLs that are not local stay in the list as text, so a caller must expect entries that are
    // no file path.
    for (const QUrl &url : urls)
        paths << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    return paths;
}

QIcon FileIcon(const QString &path)
{
    // Matching by extension looks at the name alone, so the file need not exist or be readable.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QFileInfo(path).fileName(), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

bool SaveAs(const QString &path)
{
    const QString proposed = QDir(lastFolder()).filePath(QFileInfo(path).fileName());
    const QString target = ChooseSaveFileName(nullptr, QObject::tr("Save As"), proposed);
    if (target.isEmpty())
        return false;
    // Stored before the copy, so the next dialog opens here even if the copy fails.
    lastFolder() = QFileInfo(target).absolutePath();
    const QString error = basewidgets::copyFileAtomically(path, target);
    if (!error.isEmpty()) {
        Messagebox::warning(QObject::tr("Save As"), error);
        return false;
    }
    return true;
}

bool SaveAs(const QStringList &paths)
{
    // An empty list also goes on to SaveInto, which returns false for it without asking.
    if (paths.size() == 1)
        return SaveAs(paths.first());
    return SaveInto(paths);
}

bool SaveInto(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    const QString folder = ChooseDirectory(nullptr, QObject::tr("Save To Folder"), lastFolder());
    if (folder.isEmpty())
        return false;
    lastFolder() = folder;
    // An error makes the whole call return false, though some of the files may already have been
    // copied.
    const QString error = basewidgets::copyFilesInto(paths, folder);
    if (!error.isEmpty()) {
        Messagebox::warning(QObject::tr("Save As"), error);
        return false;
    }
    return true;
}

QString WindowPlaceText(const QWidget *window, bool maximized)
{
    // A maximised window stores its restored geometry, so the saved place is not simply the full
    // screen.
    const QRect normal = maximized && window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    return QStringLiteral("%1;%2;%3;%4;%5")
        .arg(normal.x())
        .arg(normal.y())
        .arg(normal.width())
        .arg(normal.height())
        .arg(maximized ? 1 : 0);
}

// Returns whether the saved state was maximised and leaves the maximising to the caller. Text
// without exactly five integers, an empty size or a centre on no screen leads to the centred
// default and false.
bool PlaceWindow(QWidget *window, const QString &text, double share, QSize least)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    if (parts.size() == 5) {
        QList<int> numbers;
        bool ok = true;
        for (const QString &part : parts) {
            bool number = false;
            numbers << part.trimmed().toInt(&number);
            ok = ok && number;
        }
        // toInt yields 0 for a bad part, so all five entries exist even when ok is false.
        const QRect place(numbers[0], numbers[1], numbers[2], numbers[3]);
        // A place on a screen that is gone is no place: the window would
        // open where no one sees it.
        const QScreen *screen = ok && place.width() > 0 && place.height() > 0
            ? QGuiApplication::screenAt(place.center())
            : nullptr;
        if (screen) {
            // Whatever sticks out is cut off: x -100 with width 800, on a screen starting at 0,
            // becomes x 0 with width 700.
            window->setGeometry(place.intersected(screen->availableGeometry()));
            return numbers[4] == 1;
        }
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRect room = primary ? primary->availableGeometry() : QRect(0, 0, least.width(), least.height());
    // The screen has the last word over least: with share 0.6 and least 800, a room 1000 wide
    // gives 800 and one 700 wide gives 700.
    const QSize size(std::min(room.width(), std::max(least.width(), int(room.width() * share))),
                     std::min(room.height(), std::max(least.height(), int(room.height() * share))));
    QRect place(QPoint(0, 0), size);
    place.moveCenter(room.center());
    window->setGeometry(place);
    return false;
}

void PlaceOver(QWidget *window, const QWidget *owner)
{
    const QWidget *over = owner ? owner->window() : nullptr;
    const QRect ownerPlace = over ? over->frameGeometry() : QRect();
    const QScreen *screen = over ? QGuiApplication::screenAt(ownerPlace.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QRect place(window->pos(), window->size());
    // Shrinking to the room first also keeps the bounds of the clamps below in order, which
    // std::clamp requires.
    if (!room.isEmpty())
        place.setSize(place.size().boundedTo(room.size()));
    place.moveCenter(over ? ownerPlace.center() : room.center());
    if (!room.isEmpty()) {
        // QRect::right() is left + width - 1, hence the + 1: in a room from 0 to 1919 a window 400
        // wide may start at 1520 at most.
        place.moveLeft(std::clamp(place.left(), room.left(), room.right() - place.width() + 1));
        place.moveTop(std::clamp(place.top(), room.top(), room.bottom() - place.height() + 1));
    }
    window->setGeometry(place);
}

void DetachParts(QObject *owner)
{
    // findChildren also descends into nested children. Afterwards neither signals from the parts
    // nor their filtered events reach the owner, even while the parts are being destroyed.
    for (QObject *part : owner->findChildren<QObject *>()) {
        QObject::disconnect(part, nullptr, owner, nullptr);
        part->removeEventFilter(owner);
    }
}
