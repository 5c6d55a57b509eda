# The gallery started with a restore record of an earlier run in its state folder (an adapter this PC does
# not have, so nothing could be changed even if the question were answered): the start-up box about it comes
# up: it is a box nobody answers offscreen, and the gallery must fail within seconds, naming the box, not hang.
#   cmake -DGALLERY=path/to/page_gallery -DWORK=scratch/folder -P PlantedRecord.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/state")
file(WRITE "${WORK}/state/adapter-kmgallery0.json" [=[
{
  "adapter": {"name": "kmgallery0", "address": "10.9.8.7", "mask": "255.255.255.0", "gateway": "10.9.8.1",
              "dhcp": false},
  "backend": "iproute2",
  "addresses": [{"cidr": "10.9.8.7/24", "valid": "forever", "preferred": "forever"}],
  "routes": [{"destination": "0.0.0.0/0", "gateway": "10.9.8.1", "metric": 0}],
  "pid": 999999,
  "pidStart": 12345,
  "time": "2024-05-01T10:00:00Z"
}
]=])
string(TIMESTAMP started "%s")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen "KM_STATE_DIR=${WORK}/state" "${GALLERY}" "${WORK}/pictures"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
string(TIMESTAMP ended "%s")
math(EXPR took "${ended} - ${started}")
if(NOT status STREQUAL "3")
    message(FATAL_ERROR "the gallery ended with \"${status}\" after ${took} s, not 3 at the unanswered box:\n${err}")
endif()
if(NOT err MATCHES "a modal window nobody answers: Восстановление настроек")
    message(FATAL_ERROR "the failure does not name the box about the planted record:\n${err}")
endif()
if(took GREATER 15)
    message(FATAL_ERROR "the gallery took ${took} s to give up on the box")
endif()
if(EXISTS "${WORK}/pictures/page01.png")
    message(FATAL_ERROR "the gallery went on past the box it could not show")
endif()
message(STATUS "the unanswered box failed the gallery after ${took} s: ${err}")
