# Run at install time: the areahop shell functions tell in their first lines where to
# source them from; the sources name /usr/local, the installed copies the prefix they
# went to. Expects bbs_shell_dir (the functions' directory below the prefix).
foreach(name areahop.bash areahop.zsh areahop.fish)
  set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${bbs_shell_dir}/${name}")
  if(NOT EXISTS "${file}")
    continue()
  endif()
  file(READ "${file}" text)
  string(REPLACE "/usr/local/share/bbstools/" "${CMAKE_INSTALL_PREFIX}/${bbs_shell_dir}/" text
                 "${text}")
  file(WRITE "${file}" "${text}")
endforeach()
