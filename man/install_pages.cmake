# Run by `cmake --install` (and cpack): fills in each page of PAGES and
# installs it compressed below MANDIR. Each page may name
# @TESSALY_DATE@, @TESSALY_VERSION@ and @TESSALY_DOC@, the documentation
# directory of this installation.
set(TESSALY_DOC "${CMAKE_INSTALL_PREFIX}/${DOCDIR}")
foreach(page ${PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE "^.*\\." "" section ${name})
  configure_file(${page} ${WORK_DIR}/${name} @ONLY)
  execute_process(COMMAND gzip -9n -f ${WORK_DIR}/${name} COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${MANDIR}/man${section}" TYPE FILE
       FILES ${WORK_DIR}/${name}.gz)
endforeach()
