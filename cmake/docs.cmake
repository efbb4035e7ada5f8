# `docs`: the HTML command reference from the public headers (Doxygen, Debian's `doxygen`),
# in build/docs/html. It fails while any public name lacks a comment.
find_program(DOXYGEN_EXECUTABLE doxygen)
if(DOXYGEN_EXECUTABLE)
  set(ZARVO_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(docs COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "Command reference in ${ZARVO_DOCS_OUTPUT}/html" VERBATIM)
else()
  add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E echo "The command reference needs doxygen (apt-get install doxygen)"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
