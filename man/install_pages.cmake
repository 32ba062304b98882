# Run by `cmake --install` (and cpack), when the prefix is known: installs
# the manual pages compressed, with this installation's documentation
# folder in place of the one the pages in the source tree name (that of
# the default prefix, /usr/local). Needs PAGES_DIR, MAN_DIR (below the
# prefix), GZIP_WORK_DIR and TESSALY_DOC. The filled pages are made in a
# folder of this destination's own, as install_gzipped works.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/install_gzipped.cmake)
string(MD5 place "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(work ${GZIP_WORK_DIR}/filled-${place})
foreach(page tessaly.1 dirscrub.1 tscheck.1 ts.cfg.5)
  string(REGEX REPLACE "^.*[.]" "" section ${page})
  file(READ ${PAGES_DIR}/${page} text)
  string(REPLACE "/usr/local/share/doc/tessaly" "${TESSALY_DOC}" text "${text}")
  set(filled ${work}/${page})
  file(WRITE ${filled} "${text}")
  install_gzipped(${filled} ${MAN_DIR}/man${section} OFF)
endforeach()
file(REMOVE_RECURSE ${work})
