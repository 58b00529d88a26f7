# Installation laid out as Debian lays out games: the executable in a folder of its own, the
# pictures, sounds and instrument bank in the game's data folder (all of it the same on every
# architecture), a launcher and the level tools among the games, and the desktop entry, icons,
# metainfo, manual pages and the `copyright` file under share/. The Debian package (debian/)
# splits these files between its two packages but places each where these rules do.
include(GNUInstallDirs)

set(STEADYHAND_INSTALL_GAMESDIR "games" CACHE STRING
    "Folder of the launcher: relative to the install prefix, or absolute")
set(STEADYHAND_INSTALL_LIBDIR "lib/games/steadyhand" CACHE STRING
    "Folder of the executable: relative to the install prefix, or absolute")
set(STEADYHAND_INSTALL_DATADIR "share/games/steadyhand" CACHE STRING
    "Folder of the pictures, sounds and instrument bank: relative to the install prefix, or absolute")

set(ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ICON_SIZES 16 22 24 32 48 64 128 256)
set(ICON_FILES)
foreach(size IN LISTS ICON_SIZES)
  list(APPEND ICON_FILES ${ICON_DIR}/hicolor/${size}x${size}/apps/steadyhand.png)
endforeach()
add_custom_command(
  OUTPUT ${ICON_FILES}
  COMMAND steadyhand-assets --icons ${ICON_DIR} ${ICON_SIZES}
  DEPENDS steadyhand-assets
  COMMENT "Drawing the desktop icons")
add_custom_target(icons ALL DEPENDS ${ICON_FILES})

install(TARGETS steadyhand RUNTIME DESTINATION ${STEADYHAND_INSTALL_LIBDIR})
install(FILES ${GAME_DIR}/patches.dat DESTINATION ${STEADYHAND_INSTALL_DATADIR})
install(DIRECTORY ${GAME_DIR}/BITMAP DESTINATION ${STEADYHAND_INSTALL_DATADIR}
        FILES_MATCHING PATTERN "*.bmp")
install(DIRECTORY ${GAME_DIR}/SOUND DESTINATION ${STEADYHAND_INSTALL_DATADIR}
        FILES_MATCHING PATTERN "*.mid" PATTERN "*.wav")
foreach(tool steadyhand-check steadyhand-levels)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${STEADYHAND_INSTALL_GAMESDIR})
  endif()
endforeach()

install(DIRECTORY ${ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)
install(FILES packaging/org.example.steadyhand.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES "debian/copyright" DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The launcher, the desktop entry and the manual pages name the final folders, which are known
# only when installing: `cmake --install --prefix` may move the prefix, and DESTDIR (which the
# Debian package build uses) stages the files below another root without changing the folders
# they name.
install(CODE "
  set(steadyhand_templates [[${PROJECT_SOURCE_DIR}/packaging]])
  set(steadyhand_staging [[${CMAKE_BINARY_DIR}/install-staging]])
  set(PROJECT_VERSION [[${PROJECT_VERSION}]])
  set(steadyhand_gamesdir [[${STEADYHAND_INSTALL_GAMESDIR}]])
  set(steadyhand_libdir [[${STEADYHAND_INSTALL_LIBDIR}]])
  set(steadyhand_datadir [[${STEADYHAND_INSTALL_DATADIR}]])
  set(steadyhand_applicationsdir [[${CMAKE_INSTALL_DATAROOTDIR}/applications]])
  set(steadyhand_mandir [[${CMAKE_INSTALL_MANDIR}/man6]])")
install(CODE [[
  foreach(folder gamesdir libdir datadir applicationsdir mandir)
    get_filename_component(steadyhand_${folder} "${steadyhand_${folder}}" ABSOLUTE
                           BASE_DIR "${CMAKE_INSTALL_PREFIX}")
  endforeach()
  set(STEADYHAND_LAUNCH_LAUNCHER "${steadyhand_gamesdir}/steadyhand")
  set(STEADYHAND_LAUNCH_LIBDIR "${steadyhand_libdir}")
  set(STEADYHAND_LAUNCH_EXECUTABLE "${steadyhand_libdir}/steadyhand")
  set(STEADYHAND_LAUNCH_DATADIR "${steadyhand_datadir}")
  set(STEADYHAND_LAUNCH_CHECKER "${steadyhand_gamesdir}/steadyhand-check")

  # Each install target (prefix and staging root) gets its own staging folder, so that
  # installs running at the same time do not write over each other's files.
  string(MD5 target "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
  set(staging "${steadyhand_staging}/${target}")
  file(MAKE_DIRECTORY "${staging}")
  function(steadyhand_configure template output)
    file(READ "${steadyhand_templates}/${template}" text)
    string(CONFIGURE "${text}" text @ONLY)
    file(WRITE "${staging}/${output}" "${text}")
  endfunction()

  # Single quotes keep the shell from reading anything in the folders' names.
  string(REPLACE "'" "'\\''" STEADYHAND_SHELL_DATADIR "${STEADYHAND_LAUNCH_DATADIR}")
  string(REPLACE "'" "'\\''" STEADYHAND_SHELL_EXECUTABLE "${STEADYHAND_LAUNCH_EXECUTABLE}")
  string(REPLACE "'" "'\\''" STEADYHAND_SHELL_CHECKER "${STEADYHAND_LAUNCH_CHECKER}")
  steadyhand_configure(steadyhand.in steadyhand)
  file(INSTALL "${staging}/steadyhand" DESTINATION "${steadyhand_gamesdir}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)

  # The software synth looks for its instruments beside the executable only; they stay with the
  # rest of the data, and a relative link lets the installed tree be moved as a whole.
  file(RELATIVE_PATH bank "${steadyhand_libdir}" "${steadyhand_datadir}/patches.dat")
  file(REMOVE "${staging}/patches.dat")
  file(CREATE_LINK "${bank}" "${staging}/patches.dat" SYMBOLIC)
  file(INSTALL "${staging}/patches.dat" DESTINATION "${steadyhand_libdir}")

  foreach(page steadyhand steadyhand-check steadyhand-levels)
    steadyhand_configure(${page}.6.in ${page}.6)
    execute_process(COMMAND gzip -9nf "${staging}/${page}.6" RESULT_VARIABLE gzip_result)
    if(NOT gzip_result EQUAL 0)
      message(FATAL_ERROR "Cannot compress the manual page ${page}.6: gzip ${gzip_result}")
    endif()
    file(INSTALL "${staging}/${page}.6.gz" DESTINATION "${steadyhand_mandir}")
  endforeach()

  # Exec quotes the launcher when its path holds characters that the desktop entry's command
  # line reserves; TryExec takes the path as it is.
  set(STEADYHAND_DESKTOP_EXEC "${STEADYHAND_LAUNCH_LAUNCHER}")
  if(STEADYHAND_DESKTOP_EXEC MATCHES "[^-A-Za-z0-9_./+]")
    string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" quoted "${STEADYHAND_DESKTOP_EXEC}")
    set(STEADYHAND_DESKTOP_EXEC "\"${quoted}\"")
  endif()
  string(REPLACE "\\" "\\\\" STEADYHAND_DESKTOP_EXEC "${STEADYHAND_DESKTOP_EXEC}")
  string(REPLACE "\\" "\\\\" STEADYHAND_DESKTOP_TRYEXEC "${STEADYHAND_LAUNCH_LAUNCHER}")
  steadyhand_configure(steadyhand.desktop.in steadyhand.desktop)
  file(INSTALL "${staging}/steadyhand.desktop" DESTINATION "${steadyhand_applicationsdir}")
]])
