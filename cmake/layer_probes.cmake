# The build holds the layers: each probe is a source of one layer that
# includes a header of its own folder and then one of a layer it does not
# stand on. Its test builds it and passes only when the compiler stopped
# for want of that second header, with no other error.

# tessaly_layer_probe(LAYER OWN_HEADER OUT_OF_REACH_HEADER)
function(tessaly_layer_probe layer own out_of_reach)
  string(MAKE_C_IDENTIFIER "layer_probe_${layer}_${out_of_reach}" probe)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/layer_probes/${probe}.cpp
       CONTENT "#include \"${own}\"\n#include \"${out_of_reach}\"\n")
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/layer_probes/${probe}.cpp)
  tessaly_layer_of(${probe} ${layer})
  add_test(NAME ${probe} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${probe})
  string(REPLACE "." "[.]" header_pattern ${out_of_reach})
  # gcc: "fatal error: term/caller_io.h: No such file or directory";
  # clang: "fatal error: 'term/caller_io.h' file not found".
  set_tests_properties(${probe} PROPERTIES
    PASS_REGULAR_EXPRESSION "fatal error: '?${header_pattern}('|:) (file not found|No such file)"
    FAIL_REGULAR_EXPRESSION ": error:"
    RESOURCE_LOCK build_tree)
endfunction()

tessaly_layer_probe(util util/text.h platform/clock.h)
tessaly_layer_probe(platform platform/clock.h config/door_config.h)
tessaly_layer_probe(config config/door_config.h bbsfiles/exit_info.h)
tessaly_layer_probe(bbsfiles bbsfiles/exit_info.h config/door_config.h)
tessaly_layer_probe(hayes modem/hayes.h config/door_config.h)
tessaly_layer_probe(modem modem/modem.h logging/activity_log.h)
tessaly_layer_probe(logging logging/activity_log.h modem/fossil_port.h)
tessaly_layer_probe(term term/caller_io.h door/hot_keys.h)
tessaly_layer_probe(door_rules door/dial_rules.h term/caller_io.h)
tessaly_layer_probe(dirscrub dirscrub/convert.h modem/modem.h)
tessaly_layer_probe(tscheck tscheck/checker.h term/local_screen.h)
tessaly_layer_probe(sim sim/world.h door/door_run.h)
tessaly_layer_probe(door door/door_run.h sim/world.h)
