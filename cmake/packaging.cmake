# What `cmake --install` puts on a node, and the Debian package made of it
# by `cpack -G DEB`.

# Whoever builds a package is its maintainer: Debian's DEBFULLNAME and
# DEBEMAIL when set, else the project's own address.
if(DEFINED ENV{DEBEMAIL})
  set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer "Tessaly developers <tessaly@example.org>")
endif()
set(TESSALY_MAINTAINER "${maintainer}" CACHE STRING
    "The Maintainer of the Debian package, as \"Name <address>\"")

install(TARGETS tessaly dirscrub tscheck RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md doc/setups.md doc/copyright DESTINATION ${TESSALY_DOCDIR})
install(FILES examples/ts.cfg examples/valid.txt examples/invalid.txt examples/ldgoodbye.txt
              examples/demo_caller.json examples/ser2net.yaml examples/99-tessaly-modem.rules
              examples/tessaly.logrotate
        DESTINATION ${TESSALY_DOCDIR}/examples)
install(PROGRAMS examples/make_exitinfo.py examples/test_modem.py examples/tessaly-node1
        DESTINATION ${TESSALY_DOCDIR}/examples)
# The changelog as Debian keeps it, compressed.
install(CODE "
  include(${CMAKE_CURRENT_LIST_DIR}/install_gzipped.cmake)
  set(GZIP_WORK_DIR ${CMAKE_BINARY_DIR}/installing)
  install_gzipped(${CMAKE_SOURCE_DIR}/doc/changelog ${TESSALY_DOCDIR} OFF)")

set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${TESSALY_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESSALY_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "call-back verification door for dial-up BBS nodes")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaly verifies a BBS's new caller by calling them back through the modem,\n\
asks for their password and upgrades their record in EXITINFO.BBS. dirscrub\n\
cleans the phone directory of verified numbers; tscheck checks a configuration\n\
and its serial port before the BBS runs the door.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
# The run-time libraries (ncursesw, libtelnet, the C++ library) come from
# what the programs are linked with; the example scripts want Python.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, python3-serial")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BUILD_TESTING)
  foreach(part Install DebianPackage Lintian BuildWithoutTests)
    add_test(NAME packaging_${part}
             COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/packaging_test.py
                     ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR} ${part})
  endforeach()
  # A second tree built on two cores.
  set_tests_properties(packaging_BuildWithoutTests PROPERTIES TIMEOUT 1200 PROCESSORS 2)
endif()
