# Warnings for the project's own targets; the code stays clean under them.
# Third-party code (GoogleTest built from source for Windows) keeps its own
# flags.
set(R326_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# Marks `target` as one of ours: it compiles with the project's warnings.
function(r326_project_target target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  target_compile_options(${target} PRIVATE ${R326_WARNINGS})
endfunction()
