#pragma once
// Helpers for drawing and building widgets: the interface font and text
// measures, small widgets, account pictures, file icons, saving files the
// user picks a place for, and a window's remembered place.

#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

class QObject;
class QLabel;
class QPushButton;
class QUrl;
class QWidget;

// The interface font (WenQuanYi Micro Hei, 12 px).
QFont GetCommonFont();
// Width in pixels of `text` in the interface font.
int GetStringWidth(const QString &text);
// `text` shortened with "…" at its end so that it fits the width of `rect`
// in `font` (whole when it fits).
QString GetShownText(const QRect &rect, const QString &text, const QFont &font);
// How many leading characters of `text` fit `width` pixels (a surrogate pair
// is never split).
int CharCountForShow(const QFontMetrics &metrics, int width, const QString &text);

// A new label without parent.
QLabel *MakeLabel(const QString &text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// A new widget of type W without parent, named `name` (the object name by
// which style sheets and tests find it).
template <class W>
W *MakeNamed(const char *name)
{
    auto *widget = new W;
    widget->setObjectName(QLatin1String(name));
    return widget;
}
// A new push button without parent in the style sheet's rounded look
// (property "radius"), not a dialog's default button.
QPushButton *MakeRadiusButton(const QString &text);
// A new vertical separator line ("Separator", 1 px wide) without parent.
QWidget *MakeSeparator();

// The picture of an account: a coloured disc with the account's initial,
// 24 px. By id (null picture for an id below 0) or by login address.
QPixmap AccountPixmap(int accountId);
QPixmap AccountPixmap(const QString &address);
QIcon AccountIcon(const QString &address);

// The files of dropped or pasted URLs ("text/uri-list"), as local paths. A
// URL that names no local file (a web link) is kept as its text, so that
// whoever takes the list can name it instead of dropping it unseen.
QStringList DroppedFilePaths(const QList<QUrl> &urls);

// The icon of a file's type, told from its name alone (the file need not exist).
QIcon FileIcon(const QString &path);

// Asks where to save the file at `path` (proposing its file name) and copies
// it there. False when the user cancelled or the copy failed (a message box
// says so); the target is written whole or not at all. Both ask through the
// choosers of FileChooser.h.
bool SaveAs(const QString &path);
// One file as SaveAs(path) does; several as SaveInto.
bool SaveAs(const QStringList &paths);
// Asks for a folder and copies every file of `paths` into it; a name already
// taken there (or twice among `paths`) gets " (1)", " (2)", ... before its
// extension. False when the user cancelled or a copy failed.
bool SaveInto(const QStringList &paths);

// A top-level window's place as one setting text: "x;y;width;height;m", the
// geometry it has when not maximised, m 1 when it is maximised, else 0.
QString WindowPlaceText(const QWidget *window, bool maximized);
// Puts a hidden window where `text` says, or, for an empty or malformed text
// or a place on no screen, `share` of the primary screen's room (at least
// `least`, at most the room), centred. Whether it was maximised; the caller
// shows it.
bool PlaceWindow(QWidget *window, const QString &text, double share, QSize least);
// Cuts every connection from `owner`'s descendants to `owner` and removes
// `owner` as their event filter. Called first in the destructor of a widget
// whose parts signal it: once its own part is destroyed its children still
// live, and one that is destroyed while it holds the keyboard (a focus
// change, an editor closed) would otherwise call into the half-gone owner.
void DetachParts(QObject *owner);
// Puts a hidden top-level window over `owner`'s window, the two centres on
// one point, inside the room of the screen that holds the owner (the primary
// screen without an owner); a window larger than that room is made to fit.
void PlaceOver(QWidget *window, const QWidget *owner);
