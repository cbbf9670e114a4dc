# Install rules (make install: binary, desktop entry, AppStream metainfo, hicolor icons) and the Debian package
# built by CPack (make deb). Included at the end of host/CMakeLists.txt, after the charlario target.
include(GNUInstallDirs)

set(CHARLARIO_APP_ID com.solandria.charlario)
set(CHARLARIO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# Fonts the package depends on, so that every glyph of the interface draws on a stock system: DejaVu for
# text, Noto Color Emoji for the emoji, WenQuanYi Micro Hei for the full-width "＋" (U+FF0B) of the add
# button and Symbola for the power symbol "⏻" (U+23FB) of the account bar (the smallest Debian fonts found
# that have them). The glyph test checks these same packages.
set(CHARLARIO_FONT_PACKAGES fonts-dejavu-core fonts-noto-color-emoji fonts-wqy-microhei fonts-symbola)
# GStreamer plugins the web view needs for the media of exported chats (Ogg/Opus, MP4/MP3, AAC/H.264).
set(CHARLARIO_MEDIA_PACKAGES gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav)

# Relocations read-only before the program runs (what Debian's own builds link with).
target_link_options(charlario PRIVATE -Wl,-z,relro,-z,now)
install(TARGETS charlario RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CHARLARIO_PACKAGING_DIR}/${CHARLARIO_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CHARLARIO_PACKAGING_DIR}/${CHARLARIO_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS CHARLARIO_HICOLOR_SIZES)
  install(FILES ${CHARLARIO_ICONS_DIR}/hicolor/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${CHARLARIO_APP_ID}.png)
endforeach()
install(FILES ${CHARLARIO_ICON_SOURCE}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${CHARLARIO_APP_ID}.svg)

# Debian documentation: copyright, a compressed changelog and the manual page (gzip -n: reproducible).
set(CHARLARIO_DEB_DOC ${CMAKE_BINARY_DIR}/packaging-doc)
add_custom_command(
  OUTPUT ${CHARLARIO_DEB_DOC}/changelog.gz ${CHARLARIO_DEB_DOC}/charlario.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CHARLARIO_DEB_DOC}
  COMMAND sh -c "gzip -9nc '${CHARLARIO_PACKAGING_DIR}/debian/changelog' > '${CHARLARIO_DEB_DOC}/changelog.gz'"
  COMMAND sh -c "gzip -9nc '${CHARLARIO_PACKAGING_DIR}/charlario.1' > '${CHARLARIO_DEB_DOC}/charlario.1.gz'"
  DEPENDS ${CHARLARIO_PACKAGING_DIR}/debian/changelog ${CHARLARIO_PACKAGING_DIR}/charlario.1
  VERBATIM)
add_custom_target(charlario_package_docs ALL
  DEPENDS ${CHARLARIO_DEB_DOC}/changelog.gz ${CHARLARIO_DEB_DOC}/charlario.1.gz)
install(FILES ${CHARLARIO_DEB_DOC}/charlario.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CHARLARIO_PACKAGING_DIR}/debian/copyright ${CHARLARIO_DEB_DOC}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/charlario)

# ---- Debian package (cd build && cpack -G DEB, or make deb) ----------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME charlario)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR solandria)
set(CPACK_PACKAGE_CONTACT "solandria <charlario@solandria.dev>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visor local de chats exportados de WhatsApp")
# Lines under 80 columns, as Debian asks of the extended description.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Charlario abre chats exportados de WhatsApp (archivos .zip) y los muestra"
  "como conversación, con sus fotos, audios, videos y documentos, y permite"
  "buscar en ellos.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://solandria.dev)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN CHARLARIO_MEDIA_PACKAGES ", " media_depends)
list(JOIN CHARLARIO_FONT_PACKAGES ", " font_depends)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${media_depends}, ${font_depends}")
include(CPack)

# ---- checks ---------------------------------------------------------------------------------------------------
# Desktop entry and metainfo validation, icon files, and glyph coverage of the interface by the packaged fonts.
add_test(NAME packaging_checks
         COMMAND Python3::Interpreter ${CHARLARIO_PACKAGING_DIR}/tests/check_packaging.py
                 --source ${PROJECT_SOURCE_DIR} --icons ${CHARLARIO_ICONS_DIR}
                 --fonts ${CHARLARIO_FONT_PACKAGES})
set_tests_properties(packaging_checks PROPERTIES LABELS packaging TIMEOUT 120)
