# sign_files(FILE...): each file signed in place by sign.sh with the certificate VEDUDUZO_SIGN_CERTIFICATE
# (cpack -D), the timestamp server VEDUDUZO_SIGN_TIMESTAMP (none when empty) and the password in
# the environment's VEDUDUZO_SIGN_PASSWORD; its one line of failure stops the package.
function(sign_files)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sign.sh ${VEDUDUZO_SIGN_CERTIFICATE} "${VEDUDUZO_SIGN_TIMESTAMP}" ${ARGN}
    RESULT_VARIABLE failed
    ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "${said}")
  endif()
endfunction()
