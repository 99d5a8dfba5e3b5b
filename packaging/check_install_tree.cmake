# Installs the build into STAGE_DIR/usr and checks the result as a desktop and a software
# centre see it. Run by CTest: cmake -DBUILD_DIR=... -DSTAGE_DIR=... -DAPPSTREAMCLI=...
#   -DAPP_ID=... -DVERSION=... -DWITH_KESMORA_IR=0|1 -P check_install_tree.cmake
file(REMOVE_RECURSE ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE_DIR}/usr
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

# Exactly these files, so a stray install rule (a test program, a static library) shows.
set(expected
    usr/bin/kesmora
    usr/share/applications/${APP_ID}.desktop
    usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
    usr/share/man/man1/kesmora-ir.1
    usr/share/man/man1/kesmora.1
    usr/share/metainfo/${APP_ID}.metainfo.xml)
if(WITH_KESMORA_IR)
    list(APPEND expected usr/bin/kesmora-ir)
endif()
list(SORT expected)
file(GLOB_RECURSE installed RELATIVE ${STAGE_DIR} ${STAGE_DIR}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
    string(REPLACE ";" "\n  " installed "${installed}")
    string(REPLACE ";" "\n  " expected "${expected}")
    message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

# Software centres show the newest release as the version; it has to be this one.
file(STRINGS ${STAGE_DIR}/usr/share/metainfo/${APP_ID}.metainfo.xml releases
     REGEX "<release version=")
list(GET releases 0 newest)
if(NOT newest MATCHES "version=\"${VERSION}\"")
    message(FATAL_ERROR "the newest release in the metainfo is not ${VERSION}: ${newest}")
endif()

# The desktop entry starts an installed program and shows an installed icon.
file(STRINGS ${STAGE_DIR}/usr/share/applications/${APP_ID}.desktop exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" exec "${exec}")
if(NOT EXISTS ${STAGE_DIR}/usr/bin/${exec})
    message(FATAL_ERROR "the desktop entry starts ${exec}, which is not installed in usr/bin")
endif()
file(STRINGS ${STAGE_DIR}/usr/share/applications/${APP_ID}.desktop icon REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT EXISTS ${STAGE_DIR}/usr/share/icons/hicolor/scalable/apps/${icon}.svg)
    message(FATAL_ERROR "the desktop entry shows icon ${icon}, which is not installed")
endif()

# The metainfo is valid in place and its launchable names the installed desktop entry.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --explain ${STAGE_DIR}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree failed on ${STAGE_DIR}")
endif()
