# Runs the data builder again into a scratch folder and checks that it writes the same bytes.
# -DRUN=<builder command, ;-separated> -DCOUNTS=<dir> -DBUILT=<dir> -DSCRATCH=<dir>
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${RUN} ${COUNTS} ${SCRATCH} ${SCRATCH}/english_lists_data.cpp
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "builder failed: ${rc}")
endif()
foreach(f lexicon.vnl2 english.sle1 model.vnm1 english_lists_data.cpp)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${f} ${BUILT}/${f} RESULT_VARIABLE diff)
  if(NOT diff EQUAL 0)
    message(FATAL_ERROR "${f} differs between two builds from the same counts")
  endif()
endforeach()
