# The check of CoreHeaders.cmake on planted folders: each system include below is caught, named by file
# and header, however it is spaced; C++, Qt and the project's own headers of similar names pass.
# Run as: cmake -DWORK=<scratch folder> -P CoreHeadersSelfTest.cmake
if(NOT WORK)
    message(FATAL_ERROR "WORK not set")
endif()
set(check "${CMAKE_CURRENT_LIST_DIR}/CoreHeaders.cmake")

function(run_check folder out_code out_text)
    execute_process(COMMAND ${CMAKE_COMMAND} -DCORE_DIR=${folder} -P ${check}
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${out_code} "${code}" PARENT_SCOPE)
    set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

set(clean "${WORK}/clean")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${clean}/a/Fine.cpp"
    "#include \"update/Signal.h\"\n#include <QFile>\n#include <cerrno>\n"
    "#include <system_error>\n#include <unordered_map>\n#include <netinet_like>\n"
    "// #include <unistd.h>\n    printf(\"#include <fcntl.h>\");\n")
file(WRITE "${clean}/README.md" "#include <unistd.h>\n")
run_check("${clean}" code text)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "a clean folder was refused:\n${text}")
endif()

set(planted
    "#include <unistd.h>" "#include<fcntl.h>" "  #  include <sys/stat.h>" "#include \"sys/socket.h\""
    "#include <poll.h>" "#include <dirent.h>" "#include <signal.h>" "#include <csignal>" "#include <dlfcn.h>"
    "#include <arpa/inet.h>" "#include <netinet/in.h>" "#include <net/if.h>" "#include <linux/rtnetlink.h>"
    "#include <windows.h>")
set(index 0)
foreach(line IN LISTS planted)
    math(EXPR index "${index} + 1")
    set(folder "${WORK}/planted${index}")
    file(COPY "${clean}/a" DESTINATION "${folder}")
    file(WRITE "${folder}/deep/down/Bad${index}.h" "#pragma once\n${line}\n")
    run_check("${folder}" code text)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]$" "\\1" header "${line}")
    if(code EQUAL 0)
        message(FATAL_ERROR "not caught: ${line}")
    endif()
    if(NOT text MATCHES "deep/down/Bad${index}\\.h: ${header}")
        message(FATAL_ERROR "'${line}' caught without naming its file and header:\n${text}")
    endif()
    if(text MATCHES "Fine\\.cpp")
        message(FATAL_ERROR "the clean file was named beside '${line}':\n${text}")
    endif()
endforeach()

run_check("${WORK}/absent" code text)
if(code EQUAL 0)
    message(FATAL_ERROR "a folder that is not there passed")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "Every planted system include was caught")
