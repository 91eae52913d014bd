# What an installation holds: the host application in bin/, and in lib/ beside it everything the
# host links or looks up by name (the plug-in, the host packages and libraries). Static
# libraries, tests and benchmarks stay in the build.
install(TARGETS fundhost RUNTIME DESTINATION bin)
install(TARGETS
    platform_ado platform_data platform_grid
    radiRev viVud voDovori zaZovudo
    daVuviZarevova
  LIBRARY DESTINATION lib)

# cpack -G DEB: one package for the clerks' machines, under /opt/fundhost. The libraries it
# needs from the system are found by dpkg-shlibdeps; the platform plug-ins come with Qt's GUI
# library, and the captions need a CJK font.
set(CPACK_PACKAGE_NAME fundhost)
set(CPACK_PACKAGE_VENDOR "Fund back office")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Interbank trade split for fund back offices: host application and module")
set(CPACK_PACKAGE_DESCRIPTION
  "The host application fundhost over a SQLite database with demo data, and the data split module it loads: lists one business day's interbank trades, splits them to account sets, imports the assignments from Excel workbooks, exports and prints the list.")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/fundhost)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Fund back office IT <it@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk")
include(CPack)
