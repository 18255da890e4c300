# CPack's pre-build script of the Windows builds: with a certificate given (cpack -D
# VEDUDUZO_SIGN_CERTIFICATE=...), every PE file staged for the zip and the installer signed before
# either is made.
if(VEDUDUZO_SIGN_CERTIFICATE)
  include(${CMAKE_CURRENT_LIST_DIR}/sign.cmake)
  file(GLOB programs ${CPACK_TEMPORARY_DIRECTORY}/*.exe ${CPACK_TEMPORARY_DIRECTORY}/*.DLL)
  sign_files(${programs})
endif()
