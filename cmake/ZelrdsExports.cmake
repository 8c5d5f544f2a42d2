# zelrds_listed_names(OUT NAMES_FILE FORMAT): each name of NAMES_FILE (one
# a line; comments and blank lines skipped) put into FORMAT at <name>, the
# results joined into OUT. The list is read again when it changes.
function(zelrds_listed_names out names_file format)
  file(STRINGS ${names_file} lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      string(REPLACE "<name>" "${line}" entry "${format}")
      string(APPEND text "${entry}")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${names_file})
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# zelrds_declared_names(NAME LIBRARY NAMES_FILE HEADER...): a test program
# that includes the installed headers alone and takes the address of every
# name of NAMES_FILE (the list tests/check_symbols.sh holds the library's
# exports to), linked with the shared library. It builds only when each name
# is declared in one of those headers, links only when the library exports
# it, and its run says how many it checked.
function(zelrds_declared_names name library names_file)
  zelrds_listed_names(addresses ${names_file} "      (uintptr_t)&<name>,\n")
  set(includes "")
  foreach(header IN LISTS ARGN)
    get_filename_component(base ${header} NAME)
    string(APPEND includes "#include \"${base}\"\n")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.c)
  file(CONFIGURE OUTPUT ${source} @ONLY CONTENT
"/* Made by CMake from @names_file@. */
#include <stdint.h>
#include <stdio.h>

@includes@
int main(void) {
  const uintptr_t addresses[] = {
@addresses@  };
  size_t i, null = 0;
  for (i = 0; i < sizeof addresses / sizeof addresses[0]; i++) null += addresses[i] == 0;
  printf(\"%u names declared in the installed headers and exported\\n\", (unsigned)(i - null));
  return null != 0;
}
")
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${library})
  zelrds_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# zelrds_export_only(TARGET NAMES_FILE): the shared library exports the
# names of NAMES_FILE and nothing else. Hidden visibility already keeps our
# own functions in; this also keeps in what the compiler emits with default
# visibility on its own, such as the C++ library's templates (std::find)
# instantiated out of line in an unoptimised build. An ELF linker's version
# script without a version name, so that no symbol versions are added. Not
# in sanitizer builds, whose instrumentation exports names of its own.
function(zelrds_export_only target names_file)
  if(WIN32 OR APPLE OR ZELRDS_SANITIZE)
    return()
  endif()
  zelrds_listed_names(globals ${names_file} "    <name>;\n")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(CONFIGURE OUTPUT ${script} @ONLY CONTENT "/* Made by CMake from @names_file@. */
{
  global:
@globals@  local:
    *;
};
")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()
