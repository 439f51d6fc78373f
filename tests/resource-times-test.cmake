# Compiles the icon with rcc and the build's options twice, stamped with
# two modification times, and fails unless both outputs are the same.
#   cmake -DRCC=rcc -DOPTIONS=options -DICON=svg -DWORK=folder -P resource-times-test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${ICON} ${WORK}/typonaut.svg)
file(WRITE ${WORK}/icons.qrc "<RCC><qresource prefix=\"/icons\"><file>typonaut.svg</file></qresource></RCC>\n")
set(hashes)
foreach(stamp 200001010000 203001010000)
    execute_process(COMMAND touch -t ${stamp} ${WORK}/typonaut.svg COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${RCC} --output ${WORK}/qrc_${stamp}.cpp --name icons ${WORK}/icons.qrc ${OPTIONS}
                    WORKING_DIRECTORY ${WORK} COMMAND_ERROR_IS_FATAL ANY)
    file(SHA256 ${WORK}/qrc_${stamp}.cpp hash)
    list(APPEND hashes ${hash})
endforeach()
list(REMOVE_DUPLICATES hashes)
list(LENGTH hashes count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "rcc ${OPTIONS} put the icon's modification time in: compare ${WORK}/qrc_*.cpp")
endif()
message(STATUS "rcc ${OPTIONS}: the same resource for two modification times")
