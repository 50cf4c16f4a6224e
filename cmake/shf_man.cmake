# Writes the man page shf(1) with help2man from the program's own help:
# `shf --help` and `shf --version` through help2man, the options of each
# command (`shf run --help`, ...) as sections of their own, and the static
# parts of cmake/shf.h2m.
#
#   cmake -DSHF=path/to/shf -DHELP2MAN=path -DSTATIC=cmake/shf.h2m -DOUTPUT=shf.1 -P cmake/shf_man.cmake
cmake_minimum_required(VERSION 3.20)

# roff text of a help text: backslashes escaped, no line taken for a request.
function(roff_text text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A command's help as a man page section: the description and usage as
# they are, each option a tagged paragraph (.TP) of its names and its text.
function(command_section help out)
  string(ASCII 1 semicolon)
  string(REPLACE ";" "${semicolon}" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  set(text "")
  set(pending "")
  foreach(line IN LISTS lines)
    string(REPLACE "${semicolon}" ";" line "${line}")
    roff_text("${line}" roff)
    if(line MATCHES "^  (-[^ ]+( [^ ]+)*)( +)?$")
      # Names without a text on their line: the text follows on the next one.
      roff_text("${CMAKE_MATCH_1}" pending)
    elseif(pending AND line MATCHES "^ +([^ ].*)$")
      roff_text("${CMAKE_MATCH_1}" body)
      string(APPEND text ".TP\n\\fB${pending}\\fR\n${body}\n")
      set(pending "")
    elseif(line MATCHES "^  (-[^ ]+( [^ ]+)*)  +([^ ].*)$")
      roff_text("${CMAKE_MATCH_1}" names)
      roff_text("${CMAKE_MATCH_3}" body)
      string(APPEND text ".TP\n\\fB${names}\\fR\n${body}\n")
    elseif(line STREQUAL "")
      string(APPEND text ".PP\n")
    else()
      string(APPEND text "${roff}\n.br\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${STATIC}" include_text)
# The commands without further commands, as `shf --help` lists them.
execute_process(COMMAND "${SHF}" --help OUTPUT_VARIABLE top RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SHF} --help failed")
endif()
string(REGEX MATCH "\nCommands[^\n]*\n(.*)$" _ "${top}")
string(REPLACE "\n" ";" lines "${CMAKE_MATCH_1}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^  ([a-z][a-z ]*[a-z])  ")
    continue()
  endif()
  set(command "${CMAKE_MATCH_1}")
  separate_arguments(words UNIX_COMMAND "${command}")
  execute_process(COMMAND "${SHF}" ${words} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${SHF} ${command} --help failed")
  endif()
  string(TOUPPER "shf ${command}" title)
  command_section("${help}" section)
  string(APPEND include_text "\n[${title}]\n${section}")
endforeach()

get_filename_component(dir "${OUTPUT}" DIRECTORY)
file(WRITE "${dir}/shf.h2m" "${include_text}")
execute_process(COMMAND "${HELP2MAN}" --no-info --section 1
                        --name "Skyrme-Hartree-Fock ground states of spherical nuclei"
                        --include "${dir}/shf.h2m" --output "${OUTPUT}.tmp" "${SHF}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${SHF}")
endif()
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
