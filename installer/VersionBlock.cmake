# read_version_block(image version-var language-var): the file version ("1.0.146.0") and the first
# language of the Translation value ("1033") of a PE image's version block.
function(read_version_block image version_var language_var)
  file(READ ${image} hex HEX)
  # VS_FIXEDFILEINFO starts with the signature FEEF04BD, followed by the structure version and the
  # two halves of the file version, all little-endian.
  hex_find("${hex}" "bd04effe" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${image} has no version block")
  endif()
  read_word("${hex}" ${at} 10 major)
  read_word("${hex}" ${at} 8 minor)
  read_word("${hex}" ${at} 14 build)
  read_word("${hex}" ${at} 12 revision)
  set(${version_var} "${major}.${minor}.${build}.${revision}" PARENT_SCOPE)

  # The Translation Var: a 6-byte header, the key "Translation" with its NUL in UTF-16 (24 bytes),
  # padding to the DWORD boundary, then language and code page as two WORDs.
  hex_find("${hex}" "5400720061006e0073006c006100740069006f006e000000" key)
  if(key EQUAL -1)
    message(FATAL_ERROR "${image}: its version block has no Translation")
  endif()
  read_word("${hex}" ${key} 26 language)
  set(${language_var} "${language}" PARENT_SCOPE)
endfunction()

# hex_find(hex pattern result): the offset in hex digits of the first match that starts on a byte.
function(hex_find hex pattern result)
  set(from 0)
  set(found -1)
  while(from GREATER_EQUAL 0)
    string(SUBSTRING "${hex}" ${from} -1 rest)
    string(FIND "${rest}" "${pattern}" at)
    if(at EQUAL -1)
      set(from -1)
    else()
      math(EXPR at "${from} + ${at}")
      math(EXPR odd "${at} % 2")
      if(odd)
        math(EXPR from "${at} + 1")
      else()
        set(found ${at})
        set(from -1)
      endif()
    endif()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# read_word(hex base offset result): the little-endian WORD at byte offset from hex digit base.
function(read_word hex base offset result)
  math(EXPR start "${base} + ${offset} * 2")
  string(SUBSTRING "${hex}" ${start} 4 word)
  string(REGEX REPLACE "^(..)(..)$" "\\2\\1" word "${word}")
  math(EXPR value "0x${word}")
  set(${result} ${value} PARENT_SCOPE)
endfunction()
