# What `make install` and `make deb` install: the programs, their man pages (gzipped, as Debian
# wants them), the documentation, the desktop entry and the icon. Included after every program's
# folder, so that the targets it asks for are known.
include(GNUInstallDirs)

install(TARGETS nubrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET nubrix-convert)
  install(TARGETS nubrix-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# gzip -9n: the highest compression and no name or time stamp, so the bytes depend on the text only.
set(NUBRIX_MAN_PAGES ${PROJECT_SOURCE_DIR}/docs/nubrix.1)
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/nubrix-convert.1)
  list(APPEND NUBRIX_MAN_PAGES ${PROJECT_SOURCE_DIR}/docs/nubrix-convert.1)
endif()
set(NUBRIX_GZIPPED "")
foreach(source ${NUBRIX_MAN_PAGES} ${PROJECT_SOURCE_DIR}/data/changelog)
  get_filename_component(name ${source} NAME)
  set(gzipped ${PROJECT_BINARY_DIR}/gzipped/${name}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/gzipped/${name}
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/gzipped/${name}
    DEPENDS ${source} VERBATIM)
  list(APPEND NUBRIX_GZIPPED ${gzipped})
endforeach()
add_custom_target(nubrix_gzipped ALL DEPENDS ${NUBRIX_GZIPPED})
list(FILTER NUBRIX_GZIPPED EXCLUDE REGEX "/changelog\\.gz$")
install(FILES ${NUBRIX_GZIPPED} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES README.md data/copyright ${PROJECT_BINARY_DIR}/gzipped/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What the README links to, at the same places as in the source tree.
install(FILES docs/BENCHMARKS.md docs/drawing.png docs/screenshot.png docs/web_screenshot.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES data/nubrix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 256)
  install(FILES data/icons/nubrix-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME nubrix.png)
endforeach()

# The Debian package: `cpack` in a build folder configured with -DBUILD_TESTING=OFF.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nubrix)
set(CPACK_PACKAGE_VENDOR "NUBRIX developers")
set(CPACK_PACKAGE_CONTACT "NUBRIX developers <nubrix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard-driven editor for one-bit pictures of 96 x 64 pixels")
set(CPACK_PACKAGE_DESCRIPTION
    "NUBRIX edits a one-bit picture of exactly 96 x 64 pixels, a sprite or screen
for a small monochrome display, on a 320 x 200 four-colour graphics page with
the keyboard: a cursor, a pen, pixel toggles and a flood fill. Each save
writes the raw bitmap (NAME.BIN, 768 bytes) and an assembler include file
with the same bytes as .DB lines (NAME.INC).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
