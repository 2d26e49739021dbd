/*
 * Chooses between Chinese and English and installs the matching translations. ChooseUiLanguage
 * settles the language from an override and the desktop's list; a UiTranslation object then sets
 * the default locale and keeps the translators installed for as long as it lives.
 */
#include "basewidgets/UiLanguage.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace {

// Which of the two languages a tag names ("zh-CN", "zh_TW", "en-US",
// "en"); false for any other language.
bool languageOfTag(const QString &tag, UiLanguage &language)
{
    const QString lower = tag.trimmed().toLower();
    // The separator is part of the test, so a longer code such as "zha" does not pass for Chinese.
    // On false, language is left untouched.
    if (lower == QLatin1String("zh") || lower.startsWith(QLatin1String("zh-")) ||
        lower.startsWith(QLatin1String("zh_"))) {
        language = UiLanguage::Chinese;
        return true;
    }
    if (lower == QLatin1String("en") || lower.startsWith(QLatin1String("en-")) ||
        lower.startsWith(QLatin1String("en_"))) {
        language = UiLanguage::English;
        return true;
    }
    return false;
}

} // namespace

// The override wins if it names either language; otherwise the first usable desktop tag decides.
// "fr-FR", "en-US" gives English, an empty list Chinese.
UiLanguage ChooseUiLanguage(const QStringList &desktopLanguages, const QString &override)
{
    UiLanguage language = UiLanguage::Chinese;
    if (languageOfTag(override, language))
        return language;
    for (const QString &tag : desktopLanguages) {
        if (languageOfTag(tag, language))
            return language;
    }
    return UiLanguage::Chinese;
}

UiLanguage ChooseUiLanguage()
{
    const QLocale system = QLocale::system();
    // The "C" locale names no language; Qt reports it as American English.
    const QStringList desktop = system.language() == QLocale::C ? QStringList() : system.uiLanguages();
    return ChooseUiLanguage(desktop, QString::fromLocal8Bit(qgetenv("ORVANA_LANG")));
}

// Also the base name of the .qm file that UiTranslation loads, so the two must agree.
QString UiLanguageName(UiLanguage language)
{
    return language == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

UiTranslation::UiTranslation(UiLanguage language, const QString &folder) : m_language(language)
{
    QLocale::setDefault(language == UiLanguage::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                         : QLocale(QLocale::Chinese, QLocale::China));
    QStringList files{QStringLiteral("%1/%2.qm").arg(folder, UiLanguageName(language))};
    if (language == UiLanguage::Chinese)
        files << folder + QStringLiteral("/qt_zh_CN.qm");
    QStringList missing;
    for (const QString &file : files) {
        auto translator = std::make_unique<QTranslator>();
        // A file that fails is noted in m_problem and the others are still tried.
        if (!translator->load(file) || !QCoreApplication::installTranslator(translator.get())) {
            missing << file;
            continue;
        }
        // installTranslator does not take ownership, so the object must be kept here while it is
        // in use.
        m_translators.push_back(std::move(translator));
    }
    if (!missing.isEmpty())
        m_problem = QStringLiteral("translations %1 missing or unreadable: the %2 texts show in English")
                        .arg(missing.join(QStringLiteral(", ")), UiLanguageName(language));
}

UiTranslation::~UiTranslation()
{
    for (const auto &translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    QLocale::setDefault(m_previousLocale);
}
