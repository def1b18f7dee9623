# SPDX-License-Identifier: MIT
# Run by CPack before it packs the Windows program's folder, and again on each package it has made
# (then CPACK_PACKAGE_FILES names them): packaging/windows_files.py sets the times and modes that
# would differ between two builds, and signs where a certificate is given. The time is
# SOURCE_DATE_EPOCH where the builder sets it (the release sets the commit's), else the version's
# release date.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND date -u -d "${CPACK_SKARVEL_RELEASE_DATE}" +%s
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(DEFINED CPACK_PACKAGE_FILES)
    set(arguments sign ${epoch} ${CPACK_PACKAGE_FILES})
else()
    set(arguments stage ${epoch} ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
endif()
# A zip's entries carry their times in the packer's local time besides UTC: CPack packs after
# this script, in this process.
set(ENV{TZ} UTC)
execute_process(COMMAND python3 ${CPACK_SKARVEL_WINDOWS_FILES} ${arguments}
    COMMAND_ERROR_IS_FATAL ANY)
