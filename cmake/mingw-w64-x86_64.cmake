# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit Windows with Debian's mingw-w64, posix thread model (the one whose
# std::thread and std::mutex Qt builds with). Used for Qt itself (scripts/build-qt-windows.sh)
# and for Skarvel (the windows preset).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SKARVEL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SKARVEL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SKARVEL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SKARVEL_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${SKARVEL_MINGW_TRIPLE}-objdump)
set(CMAKE_STRIP ${SKARVEL_MINGW_TRIPLE}-strip)

# Headers and libraries come from the Windows sysroot (and the Qt prefix, which the preset adds);
# programs run during the build are the host's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${SKARVEL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
