# What the build cannot do without. Each function finds one thing or stops the configure, naming
# the Debian package that provides it: nothing is left out quietly.

function(stop_for_missing what debian_package)
  message(FATAL_ERROR "${what} not found: install the Debian package ${debian_package}")
endfunction()

# A CMake package, for example require_package(CLI11 libcli11-dev CONFIG); the arguments after
# the Debian package go to find_package. A macro, so that the package's variables reach the
# caller as find_package's do.
macro(require_package name debian_package)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    stop_for_missing(${name} ${debian_package})
  endif()
endmacro()

# A pkg-config module, as the imported target PkgConfig::<prefix>.
function(require_pkg_config_module prefix module debian_package)
  require_package(PkgConfig pkg-config)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    stop_for_missing("pkg-config module ${module}" ${debian_package})
  endif()
endfunction()

# The folder that holds a file, into the cache variable <variable>; the arguments after the
# package go to find_path.
function(require_path variable file debian_package)
  find_path(${variable} ${file} ${ARGN})
  if(NOT ${variable})
    stop_for_missing(${file} ${debian_package})
  endif()
endfunction()

# A program, into the cache variable <variable>.
function(require_program variable program debian_package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    stop_for_missing(${program} ${debian_package})
  endif()
endfunction()
