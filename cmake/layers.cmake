# The layers of the source tree, and what a target of each may include.
# Every folder is staged alone in the build tree (include/FOLDER/FOLDER, a
# link to the source folder); a target is given the staged folders of its
# layer and of the layers below it and nothing else, so an include of a
# higher layer finds no file and does not compile. Includes name the folder
# ("bbsfiles/phone_numbers.h"). From the top:
#
#   door/      the run: start-up, main flow, the validation steps, the hot
#              keys; the command line and the dial rules (door_rules, which
#              tscheck links alone)
#   term/      dual output, line input, the local screen; the ERRORLEVELs
#              and the way a run ends
#   modem/     the door's side of the line: FOSSIL port access, the modem
#              dialogue, the Hayes reading
#   logging/   the activity log
#   bbsfiles/  EXITINFO.BBS, the phone directory, the bad-number file
#   config/    the configuration file and DoorConfig
#   platform/  the machine, and the utility routines that reach it
#   util/      text primitives, the programs' options, the version, the
#              control characters: a leaf
#
# dirscrub/ and tscheck/ are programs beside the door; sim/ is the
# simulated world of the tests (visit: whole visits in it), fuzz/ and
# bench/ stand on top.

set(TESSALY_STAGED_INCLUDES ${CMAKE_BINARY_DIR}/include)

# tessaly_folders_of(OUT layer...): the folders these layers may include.
function(tessaly_folders_of out)
  set(folders)
  foreach(layer ${ARGN})
    if(NOT DEFINED TESSALY_LAYER_${layer})
      message(FATAL_ERROR "no layer ${layer} is defined")
    endif()
    list(APPEND folders ${TESSALY_LAYER_${layer}})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# tessaly_layer(NAME [FOLDER folder] [BELOW layer...]): a layer whose own
# folder is FOLDER (NAME when not given), standing on the layers BELOW it.
function(tessaly_layer name)
  cmake_parse_arguments(L "" "FOLDER" "BELOW" ${ARGN})
  if(NOT L_FOLDER)
    set(L_FOLDER ${name})
  endif()
  tessaly_folders_of(below ${L_BELOW})
  set(TESSALY_LAYER_${name} ${L_FOLDER} ${below} PARENT_SCOPE)

  set(staged ${TESSALY_STAGED_INCLUDES}/${L_FOLDER})
  file(MAKE_DIRECTORY ${staged})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${L_FOLDER} ${staged}/${L_FOLDER} SYMBOLIC)
endfunction()

# tessaly_layer_of(TARGET layer...): the target may include what these
# layers may.
function(tessaly_layer_of target)
  tessaly_folders_of(folders ${ARGN})
  list(TRANSFORM folders PREPEND ${TESSALY_STAGED_INCLUDES}/)
  target_include_directories(${target} PRIVATE ${folders})
endfunction()

tessaly_layer(util)
tessaly_layer(platform BELOW util)
tessaly_layer(config BELOW util)
tessaly_layer(bbsfiles BELOW platform)
tessaly_layer(hayes FOLDER modem)
tessaly_layer(modem BELOW config platform)
tessaly_layer(logging BELOW bbsfiles config)
tessaly_layer(term BELOW modem logging)
tessaly_layer(door_rules FOLDER door BELOW bbsfiles config)
tessaly_layer(door BELOW term door_rules)
tessaly_layer(dirscrub BELOW bbsfiles config)
tessaly_layer(tscheck BELOW door_rules modem)
tessaly_layer(man BELOW config)
tessaly_layer(sim BELOW hayes platform)
tessaly_layer(visit FOLDER sim BELOW sim door)
tessaly_layer(fuzz BELOW visit)
tessaly_layer(bench BELOW door_rules)
