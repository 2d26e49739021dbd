# The programs' texts. Each folder whose code shows texts keeps their
# translations in <folder>/translations/zh_CN.ts and en.ts. Only
# scripts/update-translations.sh (lupdate) writes those files; the build
# only reads them.
#
# orvana_add_translations(<target> <name> <folder>...) compiles, per
# language, the .ts files of the folders into one .qm with lrelease and adds
# them to the target's resources as ":/rs/zh_CN.qm" and ":/rs/en.qm", with
# Qt's own Chinese texts (Debian's qttranslations5-l10n) as ":/rs/qt_zh_CN.qm".
# A static library's resources need Q_INIT_RESOURCE(<name>) in its user.

find_package(Qt5 REQUIRED COMPONENTS LinguistTools)

set(ORVANA_UI_LANGUAGES zh_CN en)

# Qt's Chinese catalogue qt_zh_CN.qm only names the catalogues of the modules,
# which a translator cannot follow inside the resources: the ones the
# programs use are merged into one file.
get_target_property(_orvana_qmake Qt5::qmake IMPORTED_LOCATION)
execute_process(COMMAND "${_orvana_qmake}" -query QT_INSTALL_TRANSLATIONS
    OUTPUT_VARIABLE ORVANA_QT_TRANSLATIONS OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ORVANA_QT_CATALOGUES)
foreach(module qtbase qtmultimedia)
    if(EXISTS "${ORVANA_QT_TRANSLATIONS}/${module}_zh_CN.qm")
        list(APPEND ORVANA_QT_CATALOGUES "${ORVANA_QT_TRANSLATIONS}/${module}_zh_CN.qm")
    endif()
endforeach()
if(NOT ORVANA_QT_CATALOGUES)
    message(WARNING "Qt's Chinese texts not found in ${ORVANA_QT_TRANSLATIONS} (qttranslations5-l10n): "
                    "Qt's own dialogs stay English")
endif()

function(orvana_add_translations target name)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    file(MAKE_DIRECTORY "${dir}")
    set(entries)
    set(outputs)
    foreach(language IN LISTS ORVANA_UI_LANGUAGES)
        set(sources)
        foreach(folder IN LISTS ARGN)
            set(ts "${PROJECT_SOURCE_DIR}/${folder}/translations/${language}.ts")
            if(NOT EXISTS "${ts}")
                message(FATAL_ERROR "${ts} is missing: run scripts/update-translations.sh")
            endif()
            list(APPEND sources "${ts}")
        endforeach()
        add_custom_command(OUTPUT "${dir}/${language}.qm"
            COMMAND Qt5::lrelease -silent -nounfinished ${sources} -qm "${dir}/${language}.qm"
            DEPENDS ${sources}
            COMMENT "Compiling the ${language} texts of ${name}"
            VERBATIM)
        string(APPEND entries "<file>${language}.qm</file>")
        list(APPEND outputs "${dir}/${language}.qm")
    endforeach()
    if(ORVANA_QT_CATALOGUES)
        add_custom_command(OUTPUT "${dir}/qt_zh_CN.qm"
            COMMAND Qt5::lconvert -o "${dir}/qt_zh_CN.qm" ${ORVANA_QT_CATALOGUES}
            DEPENDS ${ORVANA_QT_CATALOGUES}
            VERBATIM)
    else()
        # An empty file does not load: the program logs it and runs on.
        file(CONFIGURE OUTPUT "${dir}/qt_zh_CN.qm" CONTENT "")
    endif()
    string(APPEND entries "<file>qt_zh_CN.qm</file>")
    list(APPEND outputs "${dir}/qt_zh_CN.qm")
    file(CONFIGURE OUTPUT "${dir}/${name}.qrc"
        CONTENT "<RCC><qresource prefix=\"/rs\">${entries}</qresource></RCC>\n" @ONLY)
    qt5_add_resources(rcc "${dir}/${name}.qrc")
    set_source_files_properties(${rcc} PROPERTIES OBJECT_DEPENDS "${outputs}")
    target_sources(${target} PRIVATE ${outputs} ${rcc})
endfunction()
