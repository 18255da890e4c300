# Header-only libraries of the build machine for the Windows cross build. The cross build sees
# only the toolchain's root, so each is pointed at its own folder of the host's headers alone
# rather than at all of them: host_headers(TARGET HEADER ENTRY PACKAGE) makes the INTERFACE target
# whose include folder holds ENTRY (a folder or a header) from where HEADER was found. PACKAGE
# names the Debian package that a missing header comes in.
function(host_headers target header entry package)
  string(MAKE_C_IDENTIFIER ${target} name)
  require_path(${name}_HOST_INCLUDE ${header} ${package} PATHS /usr/include /usr/include/stb NO_CMAKE_FIND_ROOT_PATH)
  set(include ${PROJECT_BINARY_DIR}/host-headers/${name})
  file(MAKE_DIRECTORY ${include})
  file(CREATE_LINK ${${name}_HOST_INCLUDE}/${entry} ${include}/${entry} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} INTERFACE ${include})
endfunction()
