# The application icons, rendered at build time from the one source drawing (packaging/icons/charlario.svg).
# Included by host/CMakeLists.txt; the host embeds window_icon.inc, the install rules take the PNGs.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert is missing (Debian package librsvg2-bin): run make deps")
endif()

set(CHARLARIO_ICON_SOURCE ${PROJECT_SOURCE_DIR}/packaging/icons/charlario.svg)
set(CHARLARIO_ICONS_DIR ${CMAKE_BINARY_DIR}/icons)
set(CHARLARIO_HICOLOR_SIZES 16 24 32 48 64 128 256 512)
set(CHARLARIO_ICON_OUTPUTS
  ${CHARLARIO_ICONS_DIR}/32x32.png
  ${CHARLARIO_ICONS_DIR}/128x128.png
  ${CHARLARIO_ICONS_DIR}/128x128@2x.png
  ${CHARLARIO_ICONS_DIR}/icon.icns
  ${CHARLARIO_ICONS_DIR}/icon.ico
  ${CHARLARIO_ICONS_DIR}/window_icon.inc)
foreach(size IN LISTS CHARLARIO_HICOLOR_SIZES)
  list(APPEND CHARLARIO_ICON_OUTPUTS ${CHARLARIO_ICONS_DIR}/hicolor/${size}x${size}.png)
endforeach()

add_custom_command(
  OUTPUT ${CHARLARIO_ICON_OUTPUTS}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/packaging/icons/make_icons.py
          ${CHARLARIO_ICON_SOURCE} ${CHARLARIO_ICONS_DIR}
  DEPENDS ${CHARLARIO_ICON_SOURCE} ${PROJECT_SOURCE_DIR}/packaging/icons/make_icons.py
  COMMENT "Rendering the application icons"
  VERBATIM)
add_custom_target(charlario_icons ALL DEPENDS ${CHARLARIO_ICON_OUTPUTS})
