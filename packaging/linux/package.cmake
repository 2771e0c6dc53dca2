# The installed program and its Debian package (included by CMakeLists.txt).
#
# `cmake --install <build> --prefix <P>` lays the program out as a desktop program: P/bin/velmorahost;
# its read-only files (the assets/ folder) in P/share/velmora-host, where the program looks for
# them from its own folder (config::ASSETS_DIR); the desktop entry, the icons in the theme's
# sizes, the AppStream file, the manual page, the copyright file and the change log. `make package`
# (CPack's DEB generator over the same rules, prefix /usr) makes velmora-host_<version>~<release>_<arch>.deb
# (velmora-host_1.6.0~deb13_amd64.deb), whose dependencies are those of the release that built it.

include(GNUInstallDirs)

# Read from the program's own sources, where each is kept once.
function(velmora_read_constant file name out)
  file(STRINGS ${CMAKE_SOURCE_DIR}/${file} line REGEX " ${name} = ")
  if(NOT line MATCHES "\"([^\"]*)\"")
    message(FATAL_ERROR "${name} not found in ${file}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
velmora_read_constant(velmora/base/version.h APP_VERSION VELMORA_VERSION)
velmora_read_constant(velmora/base/version.h APP_RELEASED VELMORA_RELEASED)
velmora_read_constant(velmora/config/paths.h APP_NAME VELMORA_APP_NAME)
velmora_read_constant(velmora/config/paths.h APP_ID VELMORA_APP_ID)
velmora_read_constant(velmora/config/paths.h SITE_URL VELMORA_SITE_URL)
velmora_read_constant(velmora/platform/packages/release.h PACKAGE_NAME VELMORA_PACKAGE)
velmora_read_constant(velmora/root_install/root_install.h HELPER_PATH VELMORA_INSTALL_HELPER)
velmora_read_constant(velmora/root_install/root_install.h POLKIT_ACTION VELMORA_POLKIT_ACTION)
velmora_read_constant(velmora/root_install/root_install.h KEYRING_PATH VELMORA_KEYRING)
# The public half of the maker's release key, which root checks every update's signature
# against (docs/releases.md says how a release is signed and how this file is made).
set(VELMORA_RELEASE_KEYRING ${CMAKE_SOURCE_DIR}/packaging/linux/release-keyring.gpg CACHE FILEPATH
    "The public keyring the package installs for checking updates")
# The package is made for the release that builds it (velmora/platform/packages/release.h): "1.6.0~deb13".
if(VELMORA_RELEASE)
  set(VELMORA_PACKAGE_VERSION "${VELMORA_VERSION}~${VELMORA_RELEASE}")
else()
  set(VELMORA_PACKAGE_VERSION "${VELMORA_VERSION}")
endif()
set(VELMORA_MAINTAINER "Velmora Host developers <packages@velmora.example>")

# The release day in the change log's form, "Mon, 28 Dec 2026 00:00:00 +0000" (the weekday by
# Sakamoto's method).
if(NOT VELMORA_RELEASED MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "APP_RELEASED is not a year-month-day: ${VELMORA_RELEASED}")
endif()
set(year ${CMAKE_MATCH_1})
set(day_text ${CMAKE_MATCH_3})
math(EXPR month "1${CMAKE_MATCH_2} - 100")
math(EXPR day "1${CMAKE_MATCH_3} - 100")
set(y ${year})
if(month LESS 3)
  math(EXPR y "${y} - 1")
endif()
math(EXPR i "${month} - 1")
set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
set(weekdays Sun Mon Tue Wed Thu Fri Sat)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET offsets ${i} offset)
math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
list(GET weekdays ${weekday} weekday)
list(GET months ${i} month_name)
set(VELMORA_RELEASED_RFC2822 "${weekday}, ${day_text} ${month_name} ${year} 00:00:00 +0000")

set(out ${CMAKE_BINARY_DIR}/packaging)
set(src ${CMAKE_SOURCE_DIR}/packaging/linux)
configure_file(${src}/app.desktop.in ${out}/${VELMORA_APP_ID}.desktop @ONLY)
configure_file(${src}/app.metainfo.xml.in ${out}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
configure_file(${src}/velmorahost.1 ${out}/velmorahost.1 @ONLY)
configure_file(${src}/changelog.in ${out}/changelog @ONLY)
configure_file(${src}/install-update.policy.in ${out}/${VELMORA_POLKIT_ACTION}.policy @ONLY)
# Compressed as Debian's tools do it: the best compression, no name or time stamp inside.
find_program(VELMORA_GZIP gzip REQUIRED)
foreach(name velmorahost.1 changelog)
  execute_process(COMMAND ${VELMORA_GZIP} -9nf ${out}/${name} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip of ${out}/${name} failed")
  endif()
endforeach()

# Every symbol is bound at start, so the program's table of them can be made read-only.
target_link_options(velmorahost PRIVATE -Wl,-z,now)

install(TARGETS velmorahost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The root step of an update, its polkit action and the maker's public keyring, each at the path
# the program names (installed under the prefix: /usr in the package).
string(REGEX REPLACE "^/usr/" "" helper_rel "${VELMORA_INSTALL_HELPER}")
get_filename_component(helper_dir "${helper_rel}" DIRECTORY)
get_filename_component(helper_name "${helper_rel}" NAME)
get_target_property(helper_built velmora_install_update OUTPUT_NAME)
if(NOT helper_built STREQUAL helper_name)
  message(FATAL_ERROR "the root step is built as ${helper_built}, but the program runs ${VELMORA_INSTALL_HELPER}")
endif()
target_link_options(velmora_install_update PRIVATE -Wl,-z,now)
install(TARGETS velmora_install_update RUNTIME DESTINATION ${helper_dir})
install(FILES ${out}/${VELMORA_POLKIT_ACTION}.policy DESTINATION ${CMAKE_INSTALL_DATADIR}/polkit-1/actions)
string(REGEX REPLACE "^/usr/" "" keyring_rel "${VELMORA_KEYRING}")
get_filename_component(keyring_dir "${keyring_rel}" DIRECTORY)
get_filename_component(keyring_name "${keyring_rel}" NAME)
install(FILES ${VELMORA_RELEASE_KEYRING} DESTINATION ${keyring_dir} RENAME ${keyring_name})
# A stripped program (the package's) also loses the compilers' notes, as Debian's own tools do it;
# the exported symbols that name functions in stack reports stay.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/velmorahost\")
endif()")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${VELMORA_PACKAGE})
install(FILES ${out}/${VELMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES ${src}/icons/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${VELMORA_APP_ID}.png)
endforeach()
install(FILES ${out}/${VELMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${out}/velmorahost.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${src}/copyright ${out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${VELMORA_PACKAGE})

# ---- the Debian package ---------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VELMORA_PACKAGE})
set(CPACK_PACKAGE_VERSION ${VELMORA_PACKAGE_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_SITE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "karaoke host: singers' rotation, song library, audience screens")
# (The package tools show the description as it is: lines of at most 80 characters.)
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Velmora Host is the program a karaoke host (KJ) runs the night from: tonight's"
  "rotation of singers and their song queues, a library of karaoke files on disk"
  "(CD+G and audio pairs, zipped pairs, videos), playback through mpv on up to"
  "three audience screens, an UP NEXT screen between singers with a marquee and a"
  "QR code, background music with crossfades, requests from a sign-up sheet and"
  "from phones, and an online songbook."
  ""
  "The show and its backups stay in the user's folders when the package is"
  "removed.")
# The libraries the program links, from dpkg-shlibdeps; then what it starts and reads at run time:
# mpv plays every song and the background music, ffmpeg and ffprobe read lengths, silences,
# waveforms and video backgrounds, xdg-open opens folders, pages and links, the system's
# certificate list checks every HTTPS peer, Qt's SVG plug-in draws the style sheets' arrows, and
# the three fonts hold the symbols the buttons and menus show, apt-get installs the updates, and
# gpgv checks the maker's signature on each of them (as root, on root's own copy).
# pkexec asks for the administrator's password when an update is installed; without it the program
# says so and where the downloaded package is. In a Wayland session the program runs through
# XWayland, which video songs need (only an X11 window holds the player's picture); Qt's Wayland
# plug-in runs it where a session has no XWayland (CD+G, UP NEXT and the marquee, no videos).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "mpv, ffmpeg, xdg-utils, ca-certificates, libqt6svg6, fonts-dejavu-core, fonts-noto-color-emoji, fonts-stix, apt, gpgv")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, xwayland, qt6-wayland")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
