# Run by "cmake --install": writes the desktop file and the helper's service
# with the paths of this installation. Set before: QM_INSTALL_NAME,
# QM_INSTALL_PROGRAM_DIR, QM_DESKTOP_SOURCE_DIR, QM_DESKTOP_OUTPUT_DIR.

set(_prefix "${CMAKE_INSTALL_PREFIX}")
# Both files name the paths in their own quoting rules; refuse what they would
# read differently rather than install a launcher that starts nothing.
foreach(_char "\"" "\\" "`" "$" "%" "\n")
  string(FIND "${_prefix}" "${_char}" _at)
  if(NOT _at EQUAL -1)
    message(FATAL_ERROR "Cannot install into ${_prefix}: desktop files and services cannot name a path with "
                        "a quote, backslash, backquote, dollar, percent sign or line break in it.")
  endif()
endforeach()

set(QM_DESKTOP_EXEC "${_prefix}/bin/${QM_INSTALL_NAME}")
set(QM_HELPER_PATH "${_prefix}/${QM_INSTALL_PROGRAM_DIR}/${QM_INSTALL_NAME}-helper")
if(_prefix MATCHES "[ \t]")
  set(QM_DESKTOP_EXEC "\"${QM_DESKTOP_EXEC}\"")
  set(QM_HELPER_PATH "\"${QM_HELPER_PATH}\"")
endif()
configure_file("${QM_DESKTOP_SOURCE_DIR}/${QM_INSTALL_NAME}.desktop.in"
               "${QM_DESKTOP_OUTPUT_DIR}/${QM_INSTALL_NAME}.desktop" @ONLY)
configure_file("${QM_DESKTOP_SOURCE_DIR}/${QM_INSTALL_NAME}-helper.service.in"
               "${QM_DESKTOP_OUTPUT_DIR}/${QM_INSTALL_NAME}-helper.service" @ONLY)
