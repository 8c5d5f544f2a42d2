# Writes the man page zelrds(1) from the tool's own help texts, so that the
# two never disagree: cmake -DTOOL=... -DVERSION=... -DOUT=... -P make_man.cmake
function(help_as_roff out_var)
  execute_process(COMMAND ${TOOL} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} ${ARGN} --help failed (${rc})")
  endif()
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  # A line that begins with a dot or a quote would be a request.
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

help_as_roff(main)
set(page ".TH ZELRDS 1 \"\" \"zelrds ${VERSION}\" \"User Commands\"
.SH NAME
zelrds \\- RDS/RBDS decoder and encoder (IEC 62106)
.SH SYNOPSIS
.B zelrds decode
[\\fIOPTIONS\\fR] [\\fIFILE\\fR...]
.br
.B zelrds encode
\\fB\\-\\-pi\\fR \\fICODE\\fR [\\fIOPTIONS\\fR]
.br
.B zelrds scan
[\\fIOPTIONS\\fR] [\\fIFILE\\fR]
.br
.B zelrds channel
[\\fIOPTIONS\\fR] \\fIIN\\fR \\fIOUT\\fR
.br
.B zelrds demo
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
.nf
${main}.fi
")
foreach(command decode encode scan channel demo)
  help_as_roff(text ${command})
  string(TOUPPER ${command} upper)
  string(APPEND page ".SH COMMAND: ${upper}\n.nf\n${text}.fi\n")
endforeach()
file(WRITE ${OUT} "${page}")
