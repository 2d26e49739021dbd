// Started by the translation tests with a desktop locale in its environment:
// chooses the language as the program does, builds the main tool bar and
// prints "<language> <forward button's text>" in UTF-8.
#include "ShellFakes.h"

#include "services/ShellServices.h"
#include "shell/ToolBar.h"

#include "basewidgets/UiLanguage.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InitShellResources();
    const UiTranslation translation(ChooseUiLanguage());
    RecordingServices services;
    ToolBar bar;
    const auto *forward = bar.findChild<QPushButton *>(QStringLiteral("m_forwardButton"));
    if (!forward || !translation.problem().isEmpty()) {
        std::fprintf(stderr, "language probe: %s\n",
                     forward ? qUtf8Printable(translation.problem()) : "no forward button");
        return 1;
    }
    std::printf("%s %s\n", qUtf8Printable(UiLanguageName(translation.language())), qUtf8Printable(forward->text()));
    return 0;
}
