# The rules every target of the project gets: the warnings, hidden symbol
# visibility (a module exports only what it marks), position-independent
# code, and the project root as include folder, so that an include names its
# folder ("survey/traverse_solver.h"). They are applied to every target
# defined in the project's own folders at the end of the top-level
# CMakeLists.txt, so a new target has them without asking; third-party code
# (GoogleTest built from source for Windows) lives outside those folders and
# keeps its own flags.
set(R326_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
option(R326_WARNINGS_AS_ERRORS "Treat the project's warnings as errors (the CI presets)" OFF)
if(R326_WARNINGS_AS_ERRORS)
  list(APPEND R326_WARNINGS -Werror)
endif()

# Gives `target` the project's rules.
function(r326_project_target target)
  get_target_property(type ${target} TYPE)
  get_target_property(imported ${target} IMPORTED)
  if(imported OR type STREQUAL "UTILITY")
    return()
  endif()
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    return()
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${R326_WARNINGS})
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Applies r326_project_target to every target defined in `dir` and the
# project folders below it.
function(r326_apply_project_rules dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    r326_project_target(${target})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" NORMALIZE ours)
    if(ours)
      r326_apply_project_rules(${subdir})
    endif()
  endforeach()
endfunction()
