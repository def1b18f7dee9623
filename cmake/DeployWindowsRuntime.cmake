# SPDX-License-Identifier: MIT
# Run by `cmake --install` of the Windows build: puts beside Skarvel.exe exactly the DLLs it
# loads, so that the folder runs on a Windows that has nothing else. The Qt plugins are the
# platform integration and the style, which Qt loads by name; every other DLL is found from the
# import tables of the program and those plugins, recursively, in Qt's and the compiler's
# folders. What stays unresolved is Windows's own (KERNEL32, USER32, ...); a Qt or compiler DLL
# among those would be a folder that does not start, so the install fails instead.
#
# Set by app/CMakeLists.txt: SKARVEL_EXECUTABLE, SKARVEL_PLUGINS (file=subfolder pairs),
# SKARVEL_DLL_DIRECTORIES, SKARVEL_LINK_FOLDER (scratch, in the build tree), SKARVEL_OBJDUMP,
# SKARVEL_STRIP.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${SKARVEL_OBJDUMP})

get_filename_component(folder "${SKARVEL_EXECUTABLE}" DIRECTORY)
set(plugin_files)
foreach(pair IN LISTS SKARVEL_PLUGINS)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 file)
    list(GET pair 1 subfolder)
    file(INSTALL "${file}" DESTINATION "${folder}/${subfolder}")
    get_filename_component(name "${file}" NAME)
    list(APPEND plugin_files "${folder}/${subfolder}/${name}")
endforeach()

# Windows finds a DLL whatever the case of its name, a case-sensitive file system does not.
# CMake before 3.27 looks each name up in lower case ("qt6core.dll" for Qt6Core.dll), later
# releases in the case the import table spells: it is shown a folder with a link in each case.
set(links "${SKARVEL_LINK_FOLDER}")
file(REMOVE_RECURSE "${links}")
file(MAKE_DIRECTORY "${links}")
foreach(directory IN LISTS SKARVEL_DLL_DIRECTORIES)
    file(GLOB dlls "${directory}/*.dll")
    foreach(dll IN LISTS dlls)
        get_filename_component(name "${dll}" NAME)
        string(TOLOWER "${name}" lower)
        foreach(link IN ITEMS "${name}" "${lower}")
            if(NOT EXISTS "${links}/${link}")
                file(CREATE_LINK "${dll}" "${links}/${link}" SYMBOLIC)
            endif()
        endforeach()
    endforeach()
endforeach()

file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${SKARVEL_EXECUTABLE}"
    MODULES ${plugin_files}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    DIRECTORIES "${links}"
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-")
foreach(name IN LISTS unresolved)
    string(TOLOWER "${name}" name)
    if(name MATCHES "^(qt6|lib)")
        message(FATAL_ERROR "${name} is needed but was not found in ${SKARVEL_DLL_DIRECTORIES}")
    endif()
endforeach()

set(installed ${plugin_files})
foreach(dll IN LISTS resolved)
    file(REAL_PATH "${dll}" dll)
    get_filename_component(name "${dll}" NAME)
    if(NOT dll STREQUAL "${folder}/${name}")
        file(INSTALL "${dll}" DESTINATION "${folder}")
    endif()
    list(APPEND installed "${folder}/${name}")
endforeach()
foreach(dll IN LISTS installed)
    execute_process(COMMAND ${SKARVEL_STRIP} --strip-unneeded "${dll}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
