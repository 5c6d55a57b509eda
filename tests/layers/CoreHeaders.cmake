# Core calls no operating system: fails, naming each file and line, when a source under CORE_DIR includes
# a system header (POSIX, Linux or Windows). Run as: cmake -DCORE_DIR=<src/core> -P CoreHeaders.cmake
if(NOT CORE_DIR OR NOT IS_DIRECTORY "${CORE_DIR}")
    message(FATAL_ERROR "CORE_DIR is no folder: '${CORE_DIR}'")
endif()

# Headers of the system rather than of C++ or Qt. A folder prefix ends in a slash.
set(system_headers
    unistd fcntl poll dirent signal csignal dlfcn netdb ifaddrs pwd grp termios spawn pthread sched syslog
    sys/ arpa/ netinet/ net/ linux/ asm/ windows winsock2 ws2tcpip io direct)

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${CORE_DIR}/*")
set(found "")
foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inc|ipp)$")
        continue()
    endif()
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
            continue()
        endif()
        set(header "${CMAKE_MATCH_1}")
        foreach(system IN LISTS system_headers)
            if(system MATCHES "/$")
                string(LENGTH "${system}" length)
                string(SUBSTRING "${header}" 0 ${length} start)
                if(start STREQUAL system)
                    list(APPEND found "${source}: ${header}")
                endif()
            elseif(header STREQUAL system OR header STREQUAL "${system}.h")
                list(APPEND found "${source}: ${header}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "System headers in core (their calls belong in the platform):\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "No system header in the ${count} files under ${CORE_DIR}")
