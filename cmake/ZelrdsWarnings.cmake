# Warnings shared by every target of the project; errors when ZELRDS_WERROR
# is on and zelrds is the top-level project.
if(ZELRDS_WERROR AND NOT zelrds_IS_TOP_LEVEL)
  message(STATUS "zelrds: ZELRDS_WERROR is ignored in a subproject build")
endif()
function(zelrds_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wcast-align -Wformat=2
    -Wimplicit-fallthrough -Wvla -Wwrite-strings
    $<$<COMPILE_LANGUAGE:CXX>:-Wmissing-declarations -Wnon-virtual-dtor -Wold-style-cast>
    $<$<COMPILE_LANGUAGE:C>:-Wmissing-prototypes -Wstrict-prototypes>)
  if(ZELRDS_WERROR AND zelrds_IS_TOP_LEVEL)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
