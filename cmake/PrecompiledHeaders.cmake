# Precompiled headers: the standard library's, Qt's and GoogleTest's headers
# that most sources include are parsed once per library, and once for all test
# programs of a kind, instead of once per source. Only headers from outside the
# tree go in, so a change to one of the project's own headers never rebuilds a
# precompiled header (nor every object that uses it).
#
# GCC takes a precompiled header only when the source is compiled as it was
# (the same -fpic/-fpie, the same definition of every macro the headers look
# at); CMake adds -Winvalid-pch, so with -Werror a mismatch stops the build
# instead of silently parsing the headers again. Qt's headers of QtTest look at
# the QT_<module>_LIB macros, which differ between programs: they stay out.
#
# ccache: a compile that uses a precompiled header is cached only with the
# sloppiness scripts/build.sh sets (pch_defines, time_macros,
# include_file_mtime, include_file_ctime).

option(ORVANA_PCH "Precompile the system headers most sources include" ON)

set(ORVANA_PCH_STD
    <algorithm> <atomic> <chrono> <condition_variable> <cstdint> <cstdlib> <cstring> <functional>
    <list> <map> <memory> <mutex> <set> <string> <thread> <utility> <vector>)

set(ORVANA_PCH_QTCORE ${ORVANA_PCH_STD}
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QMap> <QObject>
    <QPointer> <QString> <QStringList> <QTimer> <QUrl> <QVariant>)

set(ORVANA_PCH_WIDGETS ${ORVANA_PCH_QTCORE}
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QImage>
    <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPushButton> <QStyle>
    <QVBoxLayout> <QWidget>)

set(ORVANA_PCH_TEST_EXTRA <gtest/gtest.h> <fstream> <sstream> <QTemporaryDir>)

# Loading a precompiled header costs about half a second; the source AUTOMOC
# writes (mocs_compilation.cpp) is most often empty, and goes without it.
function(_orvana_pch_skip_moc target)
    get_target_property(bin ${target} BINARY_DIR)
    set_source_files_properties("${bin}/${target}_autogen/mocs_compilation.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# orvana_precompile_headers(<target> STD|QTCORE|WIDGETS): the target parses
# those headers once, for all its sources.
function(orvana_precompile_headers target kind)
    if(ORVANA_PCH)
        target_precompile_headers(${target} PRIVATE ${ORVANA_PCH_${kind}})
        _orvana_pch_skip_moc(${target})
    endif()
endfunction()

# orvana_reuse_precompiled_headers(<target> <from>): the target's sources use
# <from>'s precompiled header, made once for both.
function(orvana_reuse_precompiled_headers target from)
    if(ORVANA_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
        _orvana_pch_skip_moc(${target})
    endif()
endfunction()
