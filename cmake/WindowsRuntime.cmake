# SPDX-License-Identifier: MIT
# Where the DLLs a Windows build of Skarvel loads are: Qt's folder and the compiler's runtime
# (libstdc++, libgcc_s, libwinpthread), asked of the compiler rather than spelt out.
function(skarvel_windows_dll_directories out)
    get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
    get_filename_component(directories "${qt_core}" DIRECTORY)
    foreach(runtime libstdc++-6.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
            OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(found "${found}" DIRECTORY)
        get_filename_component(found "${found}" REALPATH)
        list(APPEND directories "${found}")
    endforeach()
    list(REMOVE_DUPLICATES directories)
    set(${out} "${directories}" PARENT_SCOPE)
endfunction()
