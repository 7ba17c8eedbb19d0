# Run by cpack after it has installed the files to pack into its staging
# directory (CPACK_PRE_BUILD_SCRIPTS): every directory there becomes 0755, so
# the packages' directories do not depend on the umask of the one who packs
# (the install rules give the files their modes, but the directories they
# create follow the umask).
execute_process(COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -type d -exec chmod 0755 {} +
                RESULT_VARIABLE _ctl_rc)
if(NOT _ctl_rc EQUAL 0)
  message(FATAL_ERROR "cannot set the directory modes in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
