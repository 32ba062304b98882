# The compiler warnings every target of the project is built with, held by
# one interface library rather than set for the whole directory tree, so a
# target of another project built alongside (or an imported one) keeps its
# own. tessaly_warnings_for_all() links it to each target defined below a
# directory; the top CMakeLists.txt calls it once all are defined.
add_library(tessaly_warnings INTERFACE)
target_compile_options(tessaly_warnings INTERFACE -Wall -Wextra)

function(tessaly_warnings_for_all dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE tessaly_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tessaly_warnings_for_all(${subdir})
  endforeach()
endfunction()
