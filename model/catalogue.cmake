# The item catalogue's rows are generated at build time from a scenario
# database: the sample one by default, or a player's own with
#   cmake -DVELDRIN_SCENARIO_FILE=/path/to/SCENARIO.DBS
if(VELDRIN_SCENARIO_FILE)
  get_filename_component(catalogue_database "${VELDRIN_SCENARIO_FILE}" ABSOLUTE)
  if(NOT EXISTS "${catalogue_database}" OR IS_DIRECTORY "${catalogue_database}")
    message(FATAL_ERROR
      "VELDRIN_SCENARIO_FILE: no scenario database at ${catalogue_database}")
  endif()
  set(catalogue_database_depends "${catalogue_database}")
else()
  set(catalogue_database "${VELDRIN_SAMPLE_SCENARIO}")
  set(catalogue_database_depends sample_scenario "${VELDRIN_SAMPLE_SCENARIO}")
endif()
# Tests compare the built catalogue with the database it came from.
set(VELDRIN_CATALOGUE_DATABASE "${catalogue_database}" CACHE INTERNAL
    "scenario database the item catalogue is built from")

set(catalogue_rows ${CMAKE_CURRENT_BINARY_DIR}/item_catalogue_rows.cpp)
add_custom_command(
  OUTPUT ${catalogue_rows}
  COMMAND catalogue_generator ${catalogue_database} ${catalogue_rows}
  DEPENDS catalogue_generator ${catalogue_database_depends}
  COMMENT "Generating the item catalogue from ${catalogue_database}"
  VERBATIM)
target_sources(model_items PRIVATE ${catalogue_rows})
target_include_directories(model_items PUBLIC ${PROJECT_SOURCE_DIR})
