# The installed layout (Debian's: the program in bin, its desktop entry, icons, AppStream
# metadata, manual page, changelog and copyright under share) and the .deb CPack makes of
# it. `scripts/dev package` builds the package; the test `package_*` checks it.
include(GNUInstallDirs)

# The release the version names; the changelog, the manual page and the AppStream
# metadata carry it, so that a package built again is the same file.
set(VELMORA_RELEASE_DATE "2026-12-16")
set(VELMORA_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")
set(VELMORA_RELEASE_MONTH "December 2026")
set(VELMORA_HOMEPAGE "https://github.com/velmora/velmora")
set(VELMORA_SCREENSHOT_URL "https://raw.githubusercontent.com/velmora/velmora/main/packaging/linux/screenshot.png")
set(VELMORA_PACKAGE_MAINTAINER "Velmora developers <velmora@users.noreply.github.com>"
    CACHE STRING "The package's maintainer, as Debian's control file and changelog name it")

set(pkg_src "${PROJECT_SOURCE_DIR}/packaging/linux")
set(pkg_out "${PROJECT_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${pkg_out}")

configure_file("${pkg_src}/io.github.velmora.Velmora.metainfo.xml.in" "${pkg_out}/io.github.velmora.Velmora.metainfo.xml" @ONLY)
configure_file("${pkg_src}/velmora.1.in" "${pkg_out}/velmora.1" @ONLY)
configure_file("${pkg_src}/changelog.in" "${pkg_out}/changelog" @ONLY)

# The copyright file in Debian's machine-readable form, with the font licence's text taken
# from the font's own notice.
file(READ "${PROJECT_SOURCE_DIR}/frontend/fonts/OFL.txt" ofl)
string(FIND "${ofl}" "PREAMBLE" ofl_start)
string(SUBSTRING "${ofl}" ${ofl_start} -1 ofl)
string(STRIP "${ofl}" ofl)
string(REGEX REPLACE "\n\n" "\n.\n" ofl "${ofl}")
string(REGEX REPLACE "\n" "\n " ofl "${ofl}")
set(VELMORA_OFL_TEXT " ${ofl}")
configure_file("${pkg_src}/copyright.in" "${pkg_out}/copyright" @ONLY)

# Compressed as Debian wants them: best compression, no name or time stamp inside.
set(pkg_files "")
# velmora-serve's manual page is velmora's.
file(CONFIGURE OUTPUT "${pkg_out}/velmora-serve.1" CONTENT ".so man1/velmora.1\n")
foreach(name velmora.1 velmora-serve.1 changelog)
  add_custom_command(OUTPUT "${pkg_out}/${name}.gz"
                     COMMAND gzip -9nfk "${name}"
                     DEPENDS "${pkg_out}/${name}"
                     WORKING_DIRECTORY "${pkg_out}"
                     COMMENT "Compressing ${name}")
  list(APPEND pkg_files "${pkg_out}/${name}.gz")
endforeach()

# The icon at the theme's usual sizes, drawn from its one SVG.
set(VELMORA_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(RSVG_CONVERT rsvg-convert)
foreach(size IN LISTS VELMORA_ICON_SIZES)
  set(png "${pkg_out}/icons/${size}x${size}/velmora.png")
  if(RSVG_CONVERT)
    add_custom_command(OUTPUT "${png}"
                       COMMAND "${CMAKE_COMMAND}" -E make_directory "${pkg_out}/icons/${size}x${size}"
                       COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${pkg_src}/velmora.svg"
                       DEPENDS "${pkg_src}/velmora.svg"
                       COMMENT "Drawing the ${size} px icon")
  else()
    add_custom_command(OUTPUT "${png}"
                       COMMAND "${CMAKE_COMMAND}" -E echo "rsvg-convert is missing: install the Debian package librsvg2-bin"
                       COMMAND false)
  endif()
  list(APPEND pkg_files "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
if(RSVG_CONVERT)
  add_custom_target(velmora_package_files ALL DEPENDS ${pkg_files})
else()
  # The program itself still builds; only the installed layout needs the icons.
  message(WARNING "rsvg-convert not found (Debian package librsvg2-bin): `velmora_package_files` cannot be built")
  add_custom_target(velmora_package_files DEPENDS ${pkg_files})
endif()

# The desktop program and, beside it, browser mode's own program (host/serve_program.h).
set(installed_programs velmora)
if(TARGET velmora-serve)
  list(APPEND installed_programs velmora-serve)
endif()
install(TARGETS ${installed_programs} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# A stripping install (CPack's, `cmake --install --strip`) runs strip without arguments,
# which keeps the compiler's notes; Debian's packages drop them as dh_strip does.
foreach(program IN LISTS installed_programs)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
install(FILES "${pkg_src}/velmora.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${pkg_out}/io.github.velmora.Velmora.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${pkg_src}/velmora.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${pkg_out}/velmora.1.gz" "${pkg_out}/velmora-serve.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${pkg_out}/changelog.gz" "${pkg_out}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/velmora")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "Velmora developers")
set(CPACK_PACKAGE_CONTACT "${VELMORA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "side panel for AML/CFT compliance officers")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora is a narrow always-on-top panel docked to a screen edge that\n"
    "gathers the daily tools of a compliance officer working under the\n"
    "Russian anti-money-laundering rules: deadline tracks counted in working\n"
    "days of the Russian production calendar, with reminders and\n"
    "notifications, counterparty checks, document templates, awaited\n"
    "documents, a bilingual requisites book, notes, a password vault and\n"
    "quick-access tiles. The interface is in Russian.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY velmora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Debug information stays out of the package (the build may carry it).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_HOMEPAGE}")
# The libraries the binary links, read from it by dpkg-shlibdeps; libcurl, which it opens when
# it first goes online, and libcrypto (libssl3), which it opens when the vault first seals; and
# the programs it starts: gio opens files and folders, xdg-user-dirs names the user's folders.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libssl3, libglib2.0-bin, xdg-user-dirs")
# The page's fonts on Linux: Inter for the text, and the colour emoji that the buttons, tiles and
# cards use as icons (without it they show as empty boxes).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter, fonts-noto-color-emoji")
# Tiles may run Python scripts.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
