#pragma once
// The language the windows speak, chosen once by each program before it
// builds a window. The programs ship Chinese; a desktop whose language is
// English gets the English texts (the source texts with their slips mended);
// ORVANA_LANG=zh_CN or ORVANA_LANG=en overrides the desktop. Each program
// compiles its texts into its resources as ":/rs/zh_CN.qm" (with Qt's own
// Chinese texts as ":/rs/qt_zh_CN.qm") and ":/rs/en.qm".
//
//   UiTranslation translation(ChooseUiLanguage());
//   if (!translation.problem().isEmpty())
//       log(translation.problem());   // the windows show the source texts

#include <QLocale>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QTranslator;

enum class UiLanguage { Chinese, English };

// The override when it names one of the two ("zh_CN", "zh..." or "en...");
// otherwise the first of the desktop's languages (most wanted first, as
// QLocale::uiLanguages gives them) that is Chinese or English; otherwise,
// and for the "C" locale, Chinese.
UiLanguage ChooseUiLanguage(const QStringList &desktopLanguages, const QString &override);
// The same for this process: QLocale::system() and ORVANA_LANG.
UiLanguage ChooseUiLanguage();

// "zh_CN" or "en".
QString UiLanguageName(UiLanguage language);

// The translators of one language, installed in the application from the
// constructor until the destructor: "<language>.qm" of the folder, and for
// Chinese Qt's own "qt_zh_CN.qm" too. A file that is missing or unreadable is
// left out: its texts show as their English sources. Meanwhile the default
// QLocale is the language's (zh_CN or en_US), so that the names of days and
// months the windows show speak it too.
class UiTranslation {
public:
    explicit UiTranslation(UiLanguage language, const QString &folder = QStringLiteral(":/rs"));
    ~UiTranslation();
    UiTranslation(const UiTranslation &) = delete;
    UiTranslation &operator=(const UiTranslation &) = delete;

    UiLanguage language() const { return m_language; }
    // "" when every file loaded; else one line for the log naming the ones
    // that did not.
    const QString &problem() const { return m_problem; }

private:
    UiLanguage m_language;
    QLocale m_previousLocale;
    QString m_problem;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
