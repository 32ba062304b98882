# Run by `cmake --install` (and cpack), when the prefix is known:
# install_gzipped(SOURCE DESTINATION FILLED) installs SOURCE below the
# prefix's DESTINATION compressed as Debian keeps documentation (gzip -9n:
# no name and no time in the header, so the same file gives the same
# bytes). FILLED: the @VARIABLES@ in it are filled in first. The work is
# done in a folder of GZIP_WORK_DIR of this destination's own, so that
# installs to several places at once do not meet.
function(install_gzipped source destination filled)
  string(MD5 place "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(work ${GZIP_WORK_DIR}/${place})
  get_filename_component(name ${source} NAME)
  if(filled)
    configure_file(${source} ${work}/${name} @ONLY)
  else()
    file(COPY ${source} DESTINATION ${work})
  endif()
  execute_process(COMMAND gzip -9n -f ${work}/${name} COMMAND_ERROR_IS_FATAL ANY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${destination}" TYPE FILE
       FILES ${work}/${name}.gz)
  file(REMOVE_RECURSE ${work})
endfunction()
