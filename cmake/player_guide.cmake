# Writes the player guide of the Windows release: the player's part of
# README.md as plain text with CRLF line ends, to be read line by line with a
# screen reader.
#   cmake -DREADME=README.md -DOUT=README.txt -P player_guide.cmake
#
# The player's part is everything before the line "<!-- end of player guide -->"
# where README.md has one, otherwise everything before the first level-two
# heading that begins "## For developers". Markdown marks that a screen reader
# would read out are dropped: heading hashes, table rules and pipes, code
# fences, backticks, bold and link brackets.
file(READ "${README}" text)
string(FIND "${text}" "\n<!-- end of player guide -->" end)
if(end EQUAL -1)
  string(REGEX MATCH "\n## [Ff]or developers" heading "${text}")
  if(heading)
    string(FIND "${text}" "${heading}" end)
  endif()
endif()
if(end EQUAL -1)
  message(FATAL_ERROR "${README}: cannot tell where the player's part ends: "
                      "no \"## For developers\" heading and no \"<!-- end of player guide -->\" line")
endif()
string(SUBSTRING "${text}" 0 ${end} text)
string(REPLACE "\r" "" text "${text}")
# Semicolons would split the lines below: keep them aside.
string(ASCII 1 aside)
string(REPLACE ";" "${aside}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(out "")
foreach(line IN LISTS lines)
  if(line MATCHES "^```")                      # code fences
    continue()
  endif()
  if(line MATCHES "^[ \t]*<!--.*-->[ \t]*$")     # comments
    continue()
  endif()
  if(line MATCHES "^[ \t]*\\|?[ \t:|-]+\\|[ \t:|-]*$")  # a table's rule under its heading row
    continue()
  endif()
  if(line MATCHES "^[ \t]*\\|")                  # a table row: its cells, separated by commas
    string(REGEX REPLACE "^[ \t]*\\|[ \t]*" "" line "${line}")
    string(REGEX REPLACE "[ \t]*\\|[ \t]*$" "" line "${line}")
    string(REGEX REPLACE "[ \t]*\\|[ \t]*" ", " line "${line}")
  endif()
  string(REGEX REPLACE "^#+[ \t]+" "" line "${line}")
  string(REPLACE "`" "" line "${line}")
  string(REPLACE "**" "" line "${line}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\(([^)]*)\\)" "\\1 (\\2)" line "${line}")
  string(APPEND out "${line}\r\n")
endforeach()
string(REPLACE "${aside}" ";" out "${out}")
# No run of blank lines longer than one, and none at the end.
string(REGEX REPLACE "(\r\n)(\r\n)+" "\\1\\1" out "${out}")
string(REGEX REPLACE "(\r\n)+$" "\r\n" out "${out}")
file(WRITE "${OUT}" "${out}")
