# Script mode: the README quotes the example whole, in the ```LANGUAGE block that follows the line
# "<!-- example: NAME -->", NAME the example's path in the repository.
file(READ ${README} readme)
file(READ ${EXAMPLE} example)
set(anchor "<!-- example: ${NAME} -->\n```${LANGUAGE}\n")
string(FIND "${readme}" "${anchor}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no example block after the line\n${anchor}")
endif()
string(LENGTH "${anchor}" anchor_length)
math(EXPR start "${start} + ${anchor_length}")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "```\n" end)
string(SUBSTRING "${rest}" 0 ${end} quoted)
if(NOT quoted STREQUAL example)
  message(FATAL_ERROR "The example in README.md differs from ${EXAMPLE}: copy the file into the "
                      "README's example block")
endif()
