# Run at install time: writes the desktop entry with Exec pointing at the installed launcher,
# under the prefix of this install (CPack and `cmake --install --prefix` both choose it late).
# In: MIKIWAME_DESKTOP_IN, MIKIWAME_DESKTOP_OUT, MIKIWAME_LAUNCHER_DIR (relative to the prefix
# or absolute).
set(_dir "${MIKIWAME_LAUNCHER_DIR}")
if(NOT IS_ABSOLUTE "${_dir}")
  set(_dir "${CMAKE_INSTALL_PREFIX}/${_dir}")
endif()
set(_exec "${_dir}/mikiwame-launcher")
string(REPLACE "%" "%%" _exec "${_exec}")
# Quoting rules of desktop entries: a path with reserved characters is quoted, with \ " ` $
# escaped inside the quotes; then every backslash is escaped once more as in any string value.
if(NOT _exec MATCHES "^[A-Za-z0-9_./+%-]+$")
  string(REPLACE "\\" "\\\\" _exec "${_exec}")
  string(REPLACE "\"" "\\\"" _exec "${_exec}")
  string(REPLACE "`" "\\`" _exec "${_exec}")
  string(REPLACE "$" "\\$" _exec "${_exec}")
  set(_exec "\"${_exec}\"")
  string(REPLACE "\\" "\\\\" _exec "${_exec}")
endif()

# Splice by position: the entry holds semicolons (lists) and the path may hold backslashes.
file(READ "${MIKIWAME_DESKTOP_IN}" _entry)
string(FIND "${_entry}" "\nExec=" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "${MIKIWAME_DESKTOP_IN} has no Exec line")
endif()
math(EXPR _at "${_at} + 1")
string(SUBSTRING "${_entry}" 0 ${_at} _head)
string(SUBSTRING "${_entry}" ${_at} -1 _tail)
string(FIND "${_tail}" "\n" _end)
string(SUBSTRING "${_tail}" ${_end} -1 _tail)
file(WRITE "${MIKIWAME_DESKTOP_OUT}" "${_head}Exec=${_exec}${_tail}")
