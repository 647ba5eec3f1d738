# Installing the client: "cmake --install <build> --prefix P" lays out
#   P/lib/quillmere-remote-client/   the program, its helper and openssl.conf
#                                    (the program folder; the service's ca.crt goes here too)
#   P/bin/quillmere-remote-client    a link to the program
#   P/share/applications/quillmere-remote-client.desktop
#   P/share/icons/hicolor/<n>x<n>/apps/quillmere-remote-client.png, drawn at build time
#   P/lib/systemd/system/quillmere-remote-client-helper.service   installed, not enabled
# The program is installed when its target exists in this build.

set(QM_INSTALL_NAME quillmere-remote-client)
set(QM_INSTALL_PROGRAM_DIR lib/${QM_INSTALL_NAME})
set(QM_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_qm_desktop_src ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
set(_qm_desktop_bin ${CMAKE_BINARY_DIR}/desktop)

# The desktop file and the service name installed paths, so they are written at
# install time, when the prefix is known (cmake/InstallDesktopFiles.cmake). First,
# so that a prefix they cannot name is refused before anything is installed.
set(_qm_gen ${_qm_desktop_bin}/installed)
install(CODE "set(QM_INSTALL_NAME \"${QM_INSTALL_NAME}\")
set(QM_INSTALL_PROGRAM_DIR \"${QM_INSTALL_PROGRAM_DIR}\")
set(QM_DESKTOP_SOURCE_DIR \"${_qm_desktop_src}\")
set(QM_DESKTOP_OUTPUT_DIR \"${_qm_gen}\")")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopFiles.cmake)

# The program's target carries the product's name.
set(QM_PROGRAM_TARGET "")
if(TARGET ${QM_INSTALL_NAME})
  set(QM_PROGRAM_TARGET ${QM_INSTALL_NAME})
endif()

if(QM_PROGRAM_TARGET)
  install(TARGETS ${QM_PROGRAM_TARGET} RUNTIME DESTINATION ${QM_INSTALL_PROGRAM_DIR})
endif()
# The helper keeps its target name for the tests; installed under the product's name.
install(PROGRAMS $<TARGET_FILE:qm_client_helper> DESTINATION ${QM_INSTALL_PROGRAM_DIR}
        RENAME ${QM_INSTALL_NAME}-helper)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/engine/openssl.conf DESTINATION ${QM_INSTALL_PROGRAM_DIR})

# The icons, drawn by the window system's own icon code at each size.
if(TARGET qm_gui)
  add_executable(qm_render_icons ${_qm_desktop_src}/render_icons.cpp)
  target_link_libraries(qm_render_icons PRIVATE qm_gui)
  set(_qm_icons "")
  foreach(_size ${QM_ICON_SIZES})
    list(APPEND _qm_icons ${_qm_desktop_bin}/icons/${_size}.png)
  endforeach()
  # No leak report from the display library's one-time allocations in a sanitizer build.
  add_custom_command(OUTPUT ${_qm_icons}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${_qm_desktop_bin}/icons
                     COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                             $<TARGET_FILE:qm_render_icons> ${_qm_desktop_bin}/icons
                     DEPENDS qm_render_icons
                     COMMENT "Drawing the program's icons")
  add_custom_target(qm_desktop_icons ALL DEPENDS ${_qm_icons})
  foreach(_size ${QM_ICON_SIZES})
    install(FILES ${_qm_desktop_bin}/icons/${_size}.png
            DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME ${QM_INSTALL_NAME}.png)
  endforeach()
endif()

install(FILES ${_qm_gen}/${QM_INSTALL_NAME}.desktop DESTINATION share/applications)
install(FILES ${_qm_gen}/${QM_INSTALL_NAME}-helper.service DESTINATION lib/systemd/system)

if(QM_PROGRAM_TARGET)
  install(CODE "
    set(_bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${_bin}\")
    message(STATUS \"Installing: \${_bin}/${QM_INSTALL_NAME}\")
    file(CREATE_LINK \"../${QM_INSTALL_PROGRAM_DIR}/${QM_INSTALL_NAME}\" \"\${_bin}/${QM_INSTALL_NAME}\" SYMBOLIC)
  ")
endif()

# The layout check: installs this (already built) tree into a temporary prefix.
if(QM_BUILD_TESTS)
  set(_qm_check_args ${CMAKE_BINARY_DIR})
  if(QM_PROGRAM_TARGET)
    list(APPEND _qm_check_args --with-program)
  endif()
  add_test(NAME install_layout COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/install/check_install.sh ${_qm_check_args})
  set_tests_properties(install_layout PROPERTIES ENVIRONMENT "${QM_TEST_ENVIRONMENT}" TIMEOUT 120)
endif()
