# Install rules and the Debian package of the program.
#
# The install tree is the workstation's own: the store's folders under
# /opt/autozel (BIN, DAT, LOG beside each other, as the program finds them
# from its own location), the command, menu entry, icons and manual page under
# /usr. So the prefix is the root folder, and CPack packs the same tree.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX / CACHE PATH "Install prefix: the root of the installed tree" FORCE)
endif()
# Installing builds only what is installed (scripts/package names the
# targets), not every test program.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(AZ_PKG_SRC ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(AZ_PKG_OUT ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${AZ_PKG_OUT})

find_program(AZ_SQLITE3 sqlite3 REQUIRED)
find_program(AZ_ICONV iconv REQUIRED)
find_program(AZ_GZIP gzip REQUIRED)

# Files made at build time: the message database, the example settings in
# code page 950 with CR LF line ends, the compressed manual page and change log.
add_custom_command(OUTPUT ${AZ_PKG_OUT}/VXMSG.MDB
  COMMAND ${CMAKE_COMMAND} -E rm -f ${AZ_PKG_OUT}/VXMSG.MDB
  COMMAND ${AZ_SQLITE3} -bail ${AZ_PKG_OUT}/VXMSG.MDB < ${CMAKE_CURRENT_SOURCE_DIR}/demo/vxmsg.sql
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/demo/vxmsg.sql
  COMMENT "Message database VXMSG.MDB" VERBATIM)
add_custom_command(OUTPUT ${AZ_PKG_OUT}/VXPARAM.INI
  COMMAND sh -c "tr -d '\\r' < \"$1\" | \"$2\" -f UTF-8 -t CP950 | sed 's/$/\\r/' > \"$3\""
          sh ${AZ_PKG_SRC}/VXPARAM.INI ${AZ_ICONV} ${AZ_PKG_OUT}/VXPARAM.INI
  DEPENDS ${AZ_PKG_SRC}/VXPARAM.INI
  COMMENT "Example settings VXPARAM.INI (code page 950)" VERBATIM)
foreach(doc debian/autozel.1 debian/changelog autozel-tool.1)
  get_filename_component(name ${doc} NAME)
  add_custom_command(OUTPUT ${AZ_PKG_OUT}/${name}.gz
    COMMAND sh -c "\"$1\" -9n < \"$2\" > \"$3\"" sh ${AZ_GZIP} ${AZ_PKG_SRC}/${doc} ${AZ_PKG_OUT}/${name}.gz
    DEPENDS ${AZ_PKG_SRC}/${doc}
    COMMENT "Compressing ${name}" VERBATIM)
endforeach()
add_custom_target(az_package_files ALL
  DEPENDS ${AZ_PKG_OUT}/VXMSG.MDB ${AZ_PKG_OUT}/VXPARAM.INI ${AZ_PKG_OUT}/autozel.1.gz ${AZ_PKG_OUT}/changelog.gz
          ${AZ_PKG_OUT}/autozel-tool.1.gz)

# /usr/bin/autozel: a link to the program, which finds its folders from the
# link's target. Across top-level folders, so an absolute link.
file(CREATE_LINK /opt/autozel/BIN/AutoZEL ${AZ_PKG_OUT}/autozel SYMBOLIC)
file(CREATE_LINK /opt/autozel/BIN/autozel-tool ${AZ_PKG_OUT}/autozel-tool SYMBOLIC)

install(TARGETS AutoZEL autozel-tool RUNTIME DESTINATION opt/autozel/BIN)
install(FILES ${AZ_PKG_OUT}/VXMSG.MDB DESTINATION opt/autozel/BIN)
install(FILES ${AZ_PKG_OUT}/autozel ${AZ_PKG_OUT}/autozel-tool DESTINATION usr/bin)
# The nightly backup's units, off until a person enables the timer.
install(FILES ${AZ_PKG_SRC}/autozel-backup.service ${AZ_PKG_SRC}/autozel-backup.timer DESTINATION lib/systemd/system)
install(FILES ${AZ_PKG_SRC}/autozel-tool.bash-completion DESTINATION usr/share/bash-completion/completions
        RENAME autozel-tool)
# The example settings: copied to DAT/VXPARAM.INI on installation when the
# store has none yet, so an edited file is never replaced.
install(FILES ${AZ_PKG_OUT}/VXPARAM.INI DESTINATION usr/share/autozel)
install(PROGRAMS ${AZ_PKG_SRC}/register-odbc-drivers DESTINATION usr/libexec/autozel)
install(FILES ${AZ_PKG_SRC}/autozel.desktop DESTINATION usr/share/applications)
install(FILES ${AZ_PKG_SRC}/icons/autozel.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${AZ_PKG_SRC}/icons/autozel-${size}.png DESTINATION usr/share/icons/hicolor/${size}x${size}/apps
          RENAME autozel.png)
endforeach()
install(FILES ${AZ_PKG_OUT}/autozel.1.gz ${AZ_PKG_OUT}/autozel-tool.1.gz DESTINATION usr/share/man/man1)
install(FILES ${AZ_PKG_SRC}/debian/copyright ${AZ_PKG_OUT}/changelog.gz DESTINATION usr/share/doc/autozel)
install(FILES ${AZ_PKG_SRC}/debian/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME autozel)

# The Debian package: dist/autozel_<version>_amd64.deb (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME autozel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "AutoZEL maintainers <maintainers@users.noreply.c-seed-11c67bb8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "carries banquet reservations into a restaurant POS")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "AutoZEL (訂席資料轉入) is a back-office program of a restaurant point of sale.
For a booking date it lists the banquet reservations of the reservation
database; the operator ties each one to a table order the POS has opened,
and every reserved dish is written into the POS database as an order item
of that order. The POS database can be PostgreSQL, SQL Server (FreeTDS),
an Access file (MDB Tools) or SQLite; the screens are in Traditional Chinese.
.
The program is installed in the store layout /opt/autozel (BIN, DAT, LOG);
operators in the group autozel share its logs. autozel-tool does the
store suite's work from a terminal without a window (set-up check,
transfers, daily backups and loads, sales figures, document numbers), and
a systemd timer, off until enabled, backs up each day into BAK.")
# Run-time needs only: the libraries the program links come from
# dpkg-shlibdeps; the database drivers, fonts and Qt's Chinese texts are
# loaded at run time and so are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6sql6-sqlite, libqt6sql6-psql, libqt6sql6-odbc, libodbc2, odbcinst, odbc-postgresql, tdsodbc, odbc-mdbtools, fonts-arphic-uming, fonts-arphic-ukai, qt6-translations-l10n, passwd")
# isql of unixodbc tries a connection text by hand.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "unixodbc, qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${AZ_PKG_SRC}/debian/postinst ${AZ_PKG_SRC}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
