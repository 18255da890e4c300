# CPack's post-build script of the Windows builds: the MSI installer beside the zip, made with wixl
# from the files staged for the zip, and signed as they are when a certificate is given (see
# sign.sh).
set(staged ${CPACK_TEMPORARY_DIRECTORY})
set(msi ${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
if(CPACK_SYSTEM_NAME STREQUAL win64)
  set(arch x64)
else()
  set(arch x86)
endif()
# Windows Installer compares the first three numbers of a version: every build of this
# MAJOR.MINOR.PATCH is replaced by any other, and the next PATCH counts as later.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" release "${CPACK_PACKAGE_VERSION}")
math(EXPR next_patch "${CMAKE_MATCH_3} + 1")
set(upgrade_below ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${next_patch})

execute_process(
  COMMAND ${CPACK_VEDUDUZO_WIXL} --arch ${arch} -D Arch=${arch} -D Version=${CPACK_PACKAGE_VERSION}
          -D UpgradeBelow=${upgrade_below} --output ${msi} ${CMAKE_CURRENT_LIST_DIR}/VEDUDUZO.wxs
  WORKING_DIRECTORY ${staged}
  RESULT_VARIABLE failed
  ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "wixl cannot make ${msi}: ${said}")
endif()
# An elevated install passes only the secure properties from the person's session to the one that
# binds; wixl has no Secure attribute, and lists only the properties of its Upgrade table.
execute_process(
  COMMAND ${CPACK_VEDUDUZO_MSIBUILD} ${msi} -q
          "UPDATE Property SET Value='EARLIER_FOUND;LATER_FOUND;ENDPOINT' WHERE Property='SecureCustomProperties'"
  RESULT_VARIABLE failed
  ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "msibuild cannot make ENDPOINT secure in ${msi}: ${said}")
endif()
if(VEDUDUZO_SIGN_CERTIFICATE)
  include(${CMAKE_CURRENT_LIST_DIR}/sign.cmake)
  sign_files(${msi})
endif()
message(STATUS "package: ${msi} generated.")
