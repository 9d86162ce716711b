# Where the programs and their shipped files go, in the build tree as in an
# install: programs in bin/, shipped files in share/corvane/ beside it. The
# programs find those files relative to their own executable, never through a
# path compiled in, so the build tree's layout mirrors the install's.
include(GNUInstallDirs)

set(CORVANE_PROGRAMS corvane-cli corvane-cli-full corvane-gateway)
if(CORVANE_GUI)
    list(APPEND CORVANE_PROGRAMS corvane)
endif()
set_target_properties(${CORVANE_PROGRAMS} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/share")
file(CREATE_LINK "${PROJECT_SOURCE_DIR}/share" "${CMAKE_BINARY_DIR}/share/corvane" SYMBOLIC)

set(CORVANE_SHARE "${PROJECT_SOURCE_DIR}/share")
set(CORVANE_SHIPPED_DIR "${CMAKE_INSTALL_DATADIR}/corvane")

install(TARGETS ${CORVANE_PROGRAMS} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${CORVANE_SHARE}/help" "${CORVANE_SHARE}/gateway-data"
    DESTINATION "${CORVANE_SHIPPED_DIR}")
install(FILES "${CORVANE_SHARE}/Media/complete.wav" DESTINATION "${CORVANE_SHIPPED_DIR}/Media")
install(FILES "${CORVANE_SHARE}/SymbolDatabaseEx2.dta" DESTINATION "${CORVANE_SHIPPED_DIR}")
install(FILES "${CORVANE_SHARE}/icons/corvane.png" "${CORVANE_SHARE}/icons/corvane.svg"
    DESTINATION "${CORVANE_SHIPPED_DIR}/icons")
install(FILES "${CORVANE_SHARE}/systemd/corvane-scheduler.service"
    "${CORVANE_SHARE}/systemd/corvane-scheduler.timer" DESTINATION "${CORVANE_SHIPPED_DIR}/systemd")

# The licence, as Debian keeps it for every package.
install(FILES "${CORVANE_SHARE}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/corvane")

# The desktop entry, its icon in the sizes of the hicolor theme, the manuals.
install(FILES "${CORVANE_SHARE}/applications/corvane.desktop"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 24 32 48 64 128 256)
    install(FILES "${CORVANE_SHARE}/icons/hicolor/${size}x${size}/apps/corvane.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
install(FILES "${CORVANE_SHARE}/icons/corvane.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
# Manual pages go in compressed, as man-db and Debian expect them.
set(CORVANE_MANUALS)
foreach(page corvane-cli.1 corvane-gateway.1)
    set(compressed "${CMAKE_BINARY_DIR}/man/${page}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
        COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" "${CORVANE_SHARE}/man/${page}" "${compressed}"
        DEPENDS "${CORVANE_SHARE}/man/${page}" VERBATIM)
    list(APPEND CORVANE_MANUALS "${compressed}")
endforeach()
add_custom_target(corvane_manuals ALL DEPENDS ${CORVANE_MANUALS})
install(FILES ${CORVANE_MANUALS} DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# cpack -G DEB: corvane_<version>_<arch>.deb, its library dependencies read
# off the binaries by dpkg-shlibdeps. Qt's platform plugins and the URL
# opener are loaded at run time, so no binary names them.
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VENDOR "Halbrook Labs")
set(CPACK_PACKAGE_CONTACT "Halbrook Labs <corvane@halbrook-labs.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "market quotes downloader for MetaStock data directories")
set(CPACK_PACKAGE_DESCRIPTION
    "Corvane downloads daily, weekly and monthly price history of stocks, indices, ETFs and
currency pairs and keeps it in MetaStock data directories, with an explorer window,
ASCII export, market breadth, group indices, a scheduler and batch downloads.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debug information stays in the build tree: the package is a quarter the size.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
if(CORVANE_GUI)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins, libqcustomplot2.1-qt6")
endif()
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CheckPackageTools.cmake")
include(CPack)
