# Warnings shared by every target of the project; errors unless ZELRDS_WERROR is off.
function(zelrds_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wundef -Wcast-align -Wformat=2
    -Wimplicit-fallthrough -Wvla -Wwrite-strings
    $<$<COMPILE_LANGUAGE:CXX>:-Wmissing-declarations -Wnon-virtual-dtor -Wold-style-cast>
    $<$<COMPILE_LANGUAGE:C>:-Wmissing-prototypes -Wstrict-prototypes>)
  if(ZELRDS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
