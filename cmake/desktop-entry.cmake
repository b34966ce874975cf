# Writes the desktop entry as the install runs (install(SCRIPT), cmake/install.cmake), when the
# prefix given to `cmake --install` is known. Exec holds the program's full path in double quotes:
# inside them a backslash, a double quote, a backquote and a dollar sign take a backslash, and each
# backslash is then doubled again, as every string of the entry escapes it; "%" is doubled.
set(exec "${CMAKE_INSTALL_PREFIX}/bin/qornval")
string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\\\${c}" exec "${exec}")
endforeach()
string(REPLACE "%" "%%" exec "${exec}")
set(QV_DESKTOP_EXEC "${exec}")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/qornval.desktop")
configure_file("${CMAKE_CURRENT_LIST_DIR}/qornval.desktop.in" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
