# Every outside library, found once for the whole tree. Targets use the names
# below (Qt5::*, CURL::libcurl, SQLite::SQLite3, JsonCpp::JsonCpp, deps::*).

find_package(Threads REQUIRED)
find_package(Qt5 5.15 REQUIRED COMPONENTS
    Core Gui Widgets Network Multimedia PrintSupport Test Svg Xml DBus)
# Every HTML view is a Qt WebEngine view (outside/basewidgets).
find_package(Qt5 5.15 REQUIRED COMPONENTS WebEngineWidgets)
# Pages of WebEngine's PDFs drawn on a printer or in the print preview.
find_package(Qt5 5.15 REQUIRED COMPONENTS Pdf)
# libcurl is the GnuTLS flavour: libetpan-dev cannot live beside the OpenSSL one.
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(jsoncpp REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Iconv REQUIRED)
find_package(ICU REQUIRED COMPONENTS i18n uc)
find_package(PkgConfig REQUIRED)

# RapidJSON is header-only.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
add_library(deps::rapidjson INTERFACE IMPORTED GLOBAL)
target_include_directories(deps::rapidjson SYSTEM INTERFACE "${RAPIDJSON_INCLUDE_DIR}")

# libzip through pkg-config: its CMake config wants zipcmp/zipmerge/ziptool.
# Debian's minizip cannot write or read password-protected archives correctly.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
add_library(deps::zip ALIAS PkgConfig::LIBZIP)

# The X server's connection library: the key events of the HTML views' waits
# (basewidgets' HeldKeyText).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET GLOBAL xcb)

# log4cpp and libetpan: only the include dirs come from pkg-config. Their .pc
# link flags make executables non-PIE (libetpan) or pull a static pthread stub
# (log4cpp), so the shared libraries are linked directly.
pkg_check_modules(LOG4CPP_PC REQUIRED log4cpp)
find_library(LOG4CPP_LIBRARY log4cpp REQUIRED)
add_library(deps::log4cpp UNKNOWN IMPORTED GLOBAL)
set_target_properties(deps::log4cpp PROPERTIES IMPORTED_LOCATION "${LOG4CPP_LIBRARY}")
target_include_directories(deps::log4cpp SYSTEM INTERFACE ${LOG4CPP_PC_INCLUDE_DIRS})
target_link_libraries(deps::log4cpp INTERFACE Threads::Threads)

pkg_check_modules(ETPAN_PC REQUIRED libetpan)
find_library(ETPAN_LIBRARY etpan REQUIRED)
add_library(deps::etpan UNKNOWN IMPORTED GLOBAL)
set_target_properties(deps::etpan PROPERTIES IMPORTED_LOCATION "${ETPAN_LIBRARY}")
target_include_directories(deps::etpan SYSTEM INTERFACE ${ETPAN_PC_INCLUDE_DIRS})
# TLS certificate checks on libetpan's streams are done with GnuTLS directly.
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET GLOBAL gnutls)
target_link_libraries(deps::etpan INTERFACE PkgConfig::GNUTLS)

# mimetic ships neither a .pc file nor a CMake config.
find_path(MIMETIC_INCLUDE_DIR mimetic/mimetic.h REQUIRED)
find_library(MIMETIC_LIBRARY mimetic REQUIRED)
add_library(deps::mimetic UNKNOWN IMPORTED GLOBAL)
set_target_properties(deps::mimetic PROPERTIES IMPORTED_LOCATION "${MIMETIC_LIBRARY}")
target_include_directories(deps::mimetic SYSTEM INTERFACE "${MIMETIC_INCLUDE_DIR}")
