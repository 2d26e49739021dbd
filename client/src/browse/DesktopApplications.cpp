/*
 * Finds the desktop applications that can open a file and starts one with it. The applications
 * folders are read into a map of entries by id, each marked usable or not, and the lookups then
 * pick from that map: by file type, in order of preference, or all of them by name. An entry's
 * Exec line is split into words first and its field codes are replaced afterwards, and the same
 * routine serves both to test an entry and to start it. No state is kept between calls, so each
 * lookup reads the folders again and sees newly installed programs.
 */
#include "browse/DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <algorithm>
#include <map>

namespace {

using Group = std::map<QString, QString>;
using Groups = std::map<QString, Group>;

// A key file (desktop entry, mimeapps.list): groups of key=value lines.
Groups readKeyFile(const QString &path)
{
    Groups groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    Group *current = nullptr;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A group that appears twice goes on filling the same map. The pointer stays good as
            // further groups are added, because std::map does not move its elements.
            current = &groups[line.mid(1, line.size() - 2)];
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // The first equals sign splits the line, so "Exec=env A=1 viewer" keeps "env A=1 viewer"
        // as its value. Lines before the first group and lines with an empty key are dropped, and
        // emplace lets the first of two equal keys win.
        if (current && equals > 0)
            current->emplace(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

// The general escapes of a key file's string values (\s \n \t \r \\).
QString unescapeValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += QLatin1Char('\\'); out += next; break;
        }
    }
    return out;
}

QStringList splitList(const QString &value)
{
    // Such lists commonly end in a semicolon; skipping empty parts makes "a;b;" two items and an
    // absent key none.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString localized(const Group &group, const QString &key)
{
    const QString locale = QLocale().name();  // zh_CN
    // For zh_CN and the key Name this tries "Name[zh_CN]", then "Name[zh]", and last the plain
    // "Name" below. An empty translation is passed over, so it cannot hide the plain text.
    for (const QString &name : {locale, locale.section(QLatin1Char('_'), 0, 0)}) {
        const auto it = group.find(key + QLatin1Char('[') + name + QLatin1Char(']'));
        if (it != group.end() && !it->second.isEmpty())
            return unescapeValue(it->second);
    }
    const auto it = group.find(key);
    return it == group.end() ? QString() : unescapeValue(it->second);
}

// Gives the value without unescaping, and an empty string for a missing key; callers that need
// text pass it through unescapeValue.
QString value(const Group &group, const QString &key)
{
    const auto it = group.find(key);
    return it == group.end() ? QString() : it->second;
}

QStringList applicationFolders()
{
    // The user's own folder comes before the system's. The whole override scheme rests on this
    // order, since allEntries keeps the first entry of an id.
    return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

bool programExists(const QString &program)
{
    if (program.isEmpty())
        return false;
    // A name with a slash is taken as a path and tested itself; a bare name is searched for in
    // PATH.
    if (program.contains(QLatin1Char('/'))) {
        const QFileInfo info(program);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// Every entry of the applications folders by id, the first folder winning.
struct Entry {
    DesktopApplication application;
    QStringList mimeTypes;
    bool hidden = false;     // Hidden=true: as good as deleted
    // Keeps the entry out of InstalledApplications, but not out of ApplicationsForFile: it can
    // still be associated with a type.
    bool noDisplay = false;
    bool usable = false;     // an application whose program is installed
};

// The map is sorted by id, so the order in which entries were found goes into the optional list,
// which callers use as a ranking. It receives each id of the map once.
std::map<QString, Entry> allEntries(QStringList *order)
{
    std::map<QString, Entry> entries;
    for (const QString &folder : applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // A directory walk has no fixed order. Sorting makes the ranking repeatable, and also the
        // winner when two paths of one folder give the same id.
        files.sort();
        for (const QString &path : files) {
            QString id = QDir(folder).relativeFilePath(path);
            // An entry in a subfolder takes the folder into its id: "vendor/viewer.desktop"
            // becomes "vendor-viewer.desktop", the form in which mimeapps.list names it.
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (entries.count(id))
                continue;
            const Groups groups = readKeyFile(path);
            const auto g = groups.find(QStringLiteral("Desktop Entry"));
            Entry entry;
            entry.application.id = id;
            entry.application.file = path;
            if (g != groups.end()) {
                const Group &group = g->second;
                entry.application.name = localized(group, QStringLiteral("Name"));
                entry.application.iconName = localized(group, QStringLiteral("Icon"));
                entry.application.exec = unescapeValue(value(group, QStringLiteral("Exec")));
                entry.mimeTypes = splitList(value(group, QStringLiteral("MimeType")));
                entry.hidden = value(group, QStringLiteral("Hidden")) == QLatin1String("true");
                entry.noDisplay = value(group, QStringLiteral("NoDisplay")) == QLatin1String("true");
                const QString tryExec = unescapeValue(value(group, QStringLiteral("TryExec")));
                // Only the first argument, the program, is used, so the path given here does not
                // matter. The name, icon and Exec fields must be filled before this call, because
                // the replacement reads them.
                const QStringList argv = DesktopExecArguments(entry.application, QStringLiteral("/x"));
                entry.usable = value(group, QStringLiteral("Type")) == QLatin1String("Application") && !entry.hidden &&
                               !argv.isEmpty() && programExists(argv.first()) &&
                               (tryExec.isEmpty() || programExists(tryExec));
            }
            // Hidden and unusable entries are stored too. They hold their id, so a user's entry
            // with Hidden=true masks the system's entry of the same name instead of letting it
            // through.
            entries.emplace(id, entry);
            if (order)
                *order << id;
        }
    }
    return entries;
}

// The mimeapps.list files, most important first.
QStringList mimeAppsLists()
{
    QStringList lists;
    // The configuration folders come before the applications folders, so a choice made in the
    // user's settings outranks the lists installed with the applications.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        lists << folder + QStringLiteral("/mimeapps.list");
    for (const QString &folder : applicationFolders())
        lists << folder + QStringLiteral("/mimeapps.list");
    return lists;
}

} // namespace

QIcon DesktopApplication::resolvedIcon() const
{
    if (iconName.isEmpty())
        return QIcon();
    if (QFileInfo(iconName).isAbsolute())
        return QIcon(iconName);
    return QIcon::fromTheme(iconName);
}

QList<DesktopApplication> ApplicationsForFile(const QString &fileName)
{
    if (QFileInfo(fileName).suffix().isEmpty())
        return {};
    // Matching by extension reads no contents, so the file need not exist yet. An unknown suffix
    // gives the default type, for which no application is offered.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    // The type, its other names, then what it derives from.
    QStringList types{type.name()};
    types << type.aliases();
    for (const QString &parent : type.allAncestors())
        if (parent != QLatin1String("application/octet-stream"))
            types << parent;

    QStringList order;
    const std::map<QString, Entry> entries = allEntries(&order);
    QStringList ids;
    QStringList removed;
    for (const QString &list : mimeAppsLists()) {
        const Groups groups = readKeyFile(list);
        // The order of the sections matters: defaults come before added ones. Removals, read last,
        // act on the less important lists still to come, and do not take back what this list or an
        // earlier one named.
        for (const char *section : {"Default Applications", "Added Associations", "Removed Associations"}) {
            const auto g = groups.find(QString::fromLatin1(section));
            if (g == groups.end())
                continue;
            for (const QString &t : types) {
                const QStringList listed = splitList(value(g->second, t));
                if (qstrcmp(section, "Removed Associations") == 0)
                    removed << listed;
                else
                    for (const QString &id : listed)
                        if (!removed.contains(id))
                            ids << id;
            }
        }
    }
    // Types form the outer loop, so applications that name the exact type come before those that
    // name only a parent type such as text/plain. Here the removals of all lists count.
    for (const QString &t : types)
        for (const QString &id : order)
            if (entries.at(id).mimeTypes.contains(t) && !removed.contains(id))
                ids << id;

    QList<DesktopApplication> applications;
    QStringList seen;
    for (const QString &id : ids) {
        const auto it = entries.find(id);
        // Keeping the first occurrence preserves the rank: an id that is a default and also names
        // the type in its entry stays among the defaults. Ids listed for programs no longer
        // installed drop out here.
        if (seen.contains(id) || it == entries.end() || !it->second.usable)
            continue;
        seen << id;
        applications << it->second.application;
    }
    return applications;
}

QList<DesktopApplication> InstalledApplications()
{
    QStringList order;
    const std::map<QString, Entry> entries = allEntries(&order);
    QList<DesktopApplication> applications;
    for (const QString &id : order) {
        const Entry &entry = entries.at(id);
        if (entry.usable && !entry.noDisplay)
            applications << entry.application;
    }
    // Names are compared by the rules of the user's language, since they are shown in it and plain
    // code order would misplace accented letters.
    std::sort(applications.begin(), applications.end(), [](const DesktopApplication &a, const DesktopApplication &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return applications;
}

// For the line viewer --title "My File" %f and the path /tmp/a b.pdf the result is four arguments:
// viewer, --title, My File and /tmp/a b.pdf. Splitting comes before replacing, so blanks or quotes
// in a path or name cannot break an argument apart.
QStringList DesktopExecArguments(const DesktopApplication &application, const QString &path)
{
    // Split into arguments: white space separates, double quotes group, and
    // inside quotes a backslash takes the next character literally.
    struct Argument {
        QString text;
        bool quoted = false;
    };
    QList<Argument> words;
    Argument word;
    // Kept apart from the text, because a pair of quotes with nothing between them is an argument
    // too, though its text is empty.
    bool inWord = false;
    bool inQuotes = false;
    const QString &exec = application.exec;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                word.text += exec.at(++i);
            } else {
                word.text += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inWord = true;
            word.quoted = true;
        } else if (c.isSpace()) {
            // Only a word that was begun is stored, so runs of blanks make no empty arguments.
            if (inWord)
                words << word;
            word = Argument();
            inWord = false;
        } else {
            word.text += c;
            inWord = true;
        }
    }
    if (inQuotes)
        return {};
    // The last word has no blank after it to store it.
    if (inWord)
        words << word;

    const QString url = QUrl::fromLocalFile(path).toString();
    QStringList argv;
    // The file is passed once, whatever the line asks: "viewer %f %u" yields the path and drops
    // the second code.
    bool fileGiven = false;
    for (const Argument &w : words) {
        // Field codes count outside quotes only; a quoted argument is literal.
        if (w.quoted) {
            argv << w.text;
            continue;
        }
        if (w.text == QLatin1String("%i")) {
            // This one code gives two arguments, or none when the entry has no icon, so it is
            // handled before the codes that are replaced within a word.
            if (!application.iconName.isEmpty())
                argv << QStringLiteral("--icon") << application.iconName;
            continue;
        }
        if (w.text == QLatin1String("%f") || w.text == QLatin1String("%F") || w.text == QLatin1String("%u") ||
            w.text == QLatin1String("%U")) {
            if (!fileGiven)
                argv << (w.text.at(1).toLower() == QLatin1Char('f') ? path : url);
            fileGiven = true;
            continue;
        }
        QString text;
        bool dropped = false;
        // Codes inside a longer word are replaced in place: "--file=%f" becomes
        // "--file=/tmp/a.pdf", still one argument. A percent sign at the very end is kept.
        for (int i = 0; i < w.text.size(); ++i) {
            const QChar c = w.text.at(i);
            if (c != QLatin1Char('%') || i + 1 == w.text.size()) {
                text += c;
                continue;
            }
            const QChar code = w.text.at(++i);
            switch (code.unicode()) {
            case '%': text += QLatin1Char('%'); break;
            case 'f': case 'F':
                if (!fileGiven)
                    text += path;
                fileGiven = true;
                break;
            case 'u': case 'U':
                if (!fileGiven)
                    text += url;
                fileGiven = true;
                break;
            case 'c': text += application.name; break;
            case 'k': text += application.file; break;
            default: dropped = true; break;  // deprecated or unknown codes go
            }
        }
        // A word made only of dropped codes vanishes instead of becoming an empty argument; a word
        // with other text stays, less the code.
        if (!text.isEmpty() || !dropped)
            argv << text;
    }
    // Must be tested before the path is appended, or an empty Exec line would make the file itself
    // the program to run.
    if (argv.isEmpty())
        return {};
    if (!fileGiven)
        argv << path;
    return argv;
}

bool StartDesktopApplication(const DesktopApplication &application, const QString &path)
{
    QStringList argv = DesktopExecArguments(application, path);
    // Tested again here, since the program may have been removed after the list was made.
    if (argv.isEmpty() || !programExists(argv.first()))
        return false;
    const QString program = argv.takeFirst();
    return QProcess::startDetached(program, argv);
}
