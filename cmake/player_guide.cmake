# Writes the player guide of the Windows release: the player's part of
# README.md as plain text with CRLF line ends, to be read line by line with a
# screen reader.
#   cmake -DREADME=README.md -DOUT=README.txt [-DWIDTH=80] -P player_guide.cmake
#
# The player's part is everything before the line "<!-- end of player guide -->"
# where README.md has one, otherwise everything before the first level-two
# heading that begins "## For developers". Lines between
# "<!-- begin: not in README.txt -->" and "<!-- end: not in README.txt -->"
# are left out (a table that the README also gives as a list, for example).
#
# Markdown marks that a screen reader would read out are dropped: heading
# hashes, code fences, backticks, bold and link brackets. Paragraphs and list
# items are joined and wrapped again at WIDTH characters (list items with a
# hanging indent), so that no line is longer, whatever the README's own line
# lengths. A table becomes a list, one row an item, each cell named by its
# column's heading ("heading: cell; heading: cell"), because cells may hold
# commas. Code lines are kept as they are; one too long is broken at a space
# and continued with a backslash, as a POSIX shell reads it. A word longer
# than a line (none should be) is left whole.
if(NOT DEFINED WIDTH)
  set(WIDTH 80)
endif()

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
# Semicolons would split the lines below, and square brackets would stop
# them being split: keep all three aside until the end.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(out "")

# Appends TEXT to out, wrapped: the first line starts with FIRST (a list
# marker, or indentation), the others with INDENT.
function(append_wrapped first indent text)
  string(REGEX REPLACE "[ \t]+" " " text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE " " ";" words "${text}")
  set(result "${out}")
  set(line "${first}")
  set(empty TRUE)  # no word on the line yet
  foreach(word IN LISTS words)
    if(empty)
      set(candidate "${line}${word}")
    else()
      set(candidate "${line} ${word}")
    endif()
    string(LENGTH "${candidate}" length)
    if(length GREATER WIDTH AND NOT empty)
      string(APPEND result "${line}\r\n")
      set(candidate "${indent}${word}")
    endif()
    set(line "${candidate}")
    set(empty FALSE)
  endforeach()
  string(APPEND result "${line}\r\n")
  set(out "${result}" PARENT_SCOPE)
endfunction()

# Appends a code line to out, broken at spaces where it is too long.
function(append_code line)
  set(result "${out}")
  set(lead "")
  if(line MATCHES "^([ \t]+)")
    set(lead "${CMAKE_MATCH_1}")
  endif()
  math(EXPR room "${WIDTH} - 2")  # for " \"
  string(LENGTH "${line}" length)
  while(length GREATER WIDTH)
    string(SUBSTRING "${line}" 0 ${room} head)
    string(FIND "${head}" " " at REVERSE)
    string(LENGTH "${lead}" lead_length)
    if(at LESS_EQUAL lead_length)
      break()
    endif()
    string(SUBSTRING "${line}" 0 ${at} head)
    math(EXPR rest_at "${at} + 1")
    string(SUBSTRING "${line}" ${rest_at} -1 rest)
    string(APPEND result "${head} \\\r\n")
    set(line "${lead}    ${rest}")
    string(LENGTH "${line}" length)
  endwhile()
  string(APPEND result "${line}\r\n")
  set(out "${result}" PARENT_SCOPE)
endfunction()

# The paragraph or list item being gathered: its first line's start, the
# start of its other lines, and its text so far.
set(gathering FALSE)
macro(flush)
  if(gathering)
    string(REPLACE "`" "" para_text "${para_text}")
    string(REPLACE "**" "" para_text "${para_text}")
    string(REGEX REPLACE "${open_bracket}([^${close_bracket}]*)${close_bracket}\\(([^)]*)\\)" "\\1 (\\2)"
                         para_text "${para_text}")
    append_wrapped("${para_first}" "${para_indent}" "${para_text}")
    set(gathering FALSE)
  endif()
endmacro()

# Splits a table row into its cells (a list in the named variable).
function(table_cells row var)
  string(REGEX REPLACE "^[ \t]*\\|" "" row "${row}")
  string(REGEX REPLACE "\\|[ \t]*$" "" row "${row}")
  string(REPLACE "|" ";" cells "${row}")
  set(stripped "")
  foreach(cell IN LISTS cells)
    string(STRIP "${cell}" cell)
    list(APPEND stripped "${cell}")
  endforeach()
  set(${var} "${stripped}" PARENT_SCOPE)
endfunction()

set(skipping FALSE)
set(in_fence FALSE)
set(after_blank TRUE)     # the previous line was blank (or an indented code line)
set(list_indent 0)        # the hanging indent of the list item we are in, if any
set(table_headings "")
set(in_table FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*<!-- begin: not in README.txt -->")
    flush()
    set(skipping TRUE)
    continue()
  endif()
  if(line MATCHES "^[ \t]*<!-- end: not in README.txt -->")
    set(skipping FALSE)
    continue()
  endif()
  if(skipping)
    continue()
  endif()

  if(line MATCHES "^[ \t]*```")                 # a code fence opens or closes
    flush()
    if(in_fence)
      set(in_fence FALSE)
    else()
      set(in_fence TRUE)
    endif()
    continue()
  endif()
  if(in_fence)
    append_code("${line}")
    continue()
  endif()
  if(line MATCHES "^[ \t]*<!--.*-->[ \t]*$")     # comments
    continue()
  endif()

  if(line MATCHES "^[ \t]*$")
    flush()
    set(in_table FALSE)
    string(APPEND out "\r\n")
    set(after_blank TRUE)
    continue()
  endif()

  # Tables: the heading row names the cells of the rows below its rule.
  if(line MATCHES "^[ \t]*\\|?[ \t:|-]+\\|[ \t:|-]*$")
    continue()
  endif()
  if(line MATCHES "^[ \t]*\\|")
    flush()
    table_cells("${line}" cells)
    if(NOT in_table)
      set(table_headings "${cells}")
      set(in_table TRUE)
      continue()
    endif()
    set(item "")
    set(column 0)
    list(LENGTH table_headings columns)
    foreach(cell IN LISTS cells)
      if(NOT cell STREQUAL "")
        if(NOT item STREQUAL "")
          string(APPEND item "${semicolon} ")
        endif()
        set(name "")
        if(column LESS columns)
          list(GET table_headings ${column} name)
        endif()
        if(name STREQUAL "")
          string(APPEND item "${cell}")
        else()
          string(APPEND item "${name}: ${cell}")
        endif()
      endif()
      math(EXPR column "${column} + 1")
    endforeach()
    set(gathering TRUE)
    set(para_first "- ")
    set(para_indent "  ")
    set(para_text "${item}")
    flush()
    continue()
  endif()
  set(in_table FALSE)

  set(lead "")
  if(line MATCHES "^([ \t]+)")
    set(lead "${CMAKE_MATCH_1}")
  endif()
  string(LENGTH "${lead}" lead_length)
  math(EXPR code_indent "${list_indent} + 4")
  if(after_blank AND NOT gathering AND lead_length GREATER_EQUAL code_indent)  # an indented code line
    append_code("${line}")
    continue()
  endif()
  set(after_blank FALSE)

  if(line MATCHES "^#+[ \t]+(.*)$")             # a heading
    set(heading "${CMAKE_MATCH_1}")
    flush()
    set(list_indent 0)
    set(gathering TRUE)
    set(para_first "")
    set(para_indent "")
    set(para_text "${heading}")
    flush()
    continue()
  endif()

  if(line MATCHES "^([ \t]*([-*+]|[0-9]+[.)])[ \t]+)(.*)$")   # a list item opens
    set(marker "${CMAKE_MATCH_1}")
    set(item "${CMAKE_MATCH_3}")
    flush()
    set(para_first "${marker}")
    set(para_text "${item}")
    string(LENGTH "${para_first}" list_indent)
    string(REPEAT " " ${list_indent} para_indent)
    set(gathering TRUE)
    continue()
  endif()

  if(gathering)                                  # the paragraph goes on
    string(APPEND para_text " ${line}")
    continue()
  endif()
  # A new paragraph: inside the list item above when indented, else after it.
  if(lead_length LESS list_indent OR list_indent EQUAL 0)
    set(list_indent 0)
  endif()
  set(para_first "${lead}")
  set(para_indent "${lead}")
  set(para_text "${line}")
  set(gathering TRUE)
endforeach()
flush()

string(REPLACE "${semicolon}" ";" out "${out}")
string(REPLACE "${open_bracket}" "[" out "${out}")
string(REPLACE "${close_bracket}" "]" out "${out}")
# No run of blank lines longer than one, and none at the start or the end.
string(REGEX REPLACE "(\r\n)(\r\n)+" "\\1\\1" out "${out}")
string(REGEX REPLACE "^(\r\n)+" "" out "${out}")
string(REGEX REPLACE "(\r\n)+$" "\r\n" out "${out}")
file(WRITE "${OUT}" "${out}")
