cmake_minimum_required(VERSION 3.25)

# Regenerates the bindings, the model schema, the model module and the fixtures into OUT_DIR and fails on any difference with the
# committed files. Run by CTest; see CMakeLists.txt for the variables.

set(refresh "cmake --build --preset default --target update_bindings")
file(REMOVE_RECURSE "${OUT_DIR}")
file(MAKE_DIRECTORY "${OUT_DIR}/fixtures")

foreach(mode_and_target "bindings;${OUT_DIR}/bindings.ts" "schema;${OUT_DIR}/deviceSchema.ts"
                        "models;${OUT_DIR}/deviceModels.ts" "fixtures;${OUT_DIR}/fixtures")
  list(GET mode_and_target 0 mode)
  list(GET mode_and_target 1 target)
  execute_process(COMMAND "${TOOL}" "${mode}" "${target}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gen_bindings ${mode} failed (${rc})")
  endif()
endforeach()

find_program(DIFF diff)
set(stale "")

# Prints a short diff of the committed file against the regenerated one.
function(show_difference committed regenerated)
  if(DIFF)
    execute_process(COMMAND "${DIFF}" -u "${committed}" "${regenerated}" OUTPUT_VARIABLE out)
    string(SUBSTRING "${out}" 0 3000 out)
    message(STATUS "Difference (committed -> regenerated):\n${out}")
  endif()
endfunction()

foreach(committed_and_made "${COMMITTED_TS};${OUT_DIR}/bindings.ts" "${COMMITTED_SCHEMA};${OUT_DIR}/deviceSchema.ts"
                          "${COMMITTED_MODELS};${OUT_DIR}/deviceModels.ts")
  list(GET committed_and_made 0 committed_file)
  list(GET committed_and_made 1 made_file)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${committed_file}" "${made_file}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale "${committed_file}")
    show_difference("${committed_file}" "${made_file}")
  endif()
endforeach()

file(GLOB made RELATIVE "${OUT_DIR}/fixtures" "${OUT_DIR}/fixtures/*.json")
file(GLOB committed RELATIVE "${COMMITTED_FIXTURES}" "${COMMITTED_FIXTURES}/*.json")
foreach(name IN LISTS made)
  if(NOT name IN_LIST committed)
    list(APPEND stale "${COMMITTED_FIXTURES}/${name} (missing)")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMMITTED_FIXTURES}/${name}"
                          "${OUT_DIR}/fixtures/${name}" RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    list(APPEND stale "${COMMITTED_FIXTURES}/${name}")
    show_difference("${COMMITTED_FIXTURES}/${name}" "${OUT_DIR}/fixtures/${name}")
  endif()
endforeach()
foreach(name IN LISTS committed)
  if(NOT name IN_LIST made)
    list(APPEND stale "${COMMITTED_FIXTURES}/${name} (no longer made)")
  endif()
endforeach()

if(stale)
  list(JOIN stale "\n  " listed)
  message(FATAL_ERROR
    "The committed page files no longer match the C++ side:\n  ${listed}\n"
    "Regenerated copies are in ${OUT_DIR}. Refresh the committed files with:\n  ${refresh}")
endif()
list(LENGTH made count)
message(STATUS "bindings.ts, deviceSchema.ts, deviceModels.ts and ${count} fixtures match the C++ side")
