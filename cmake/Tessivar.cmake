# Shared settings for every Tessivar target: strict Qt string handling and
# warnings as errors on our own code.
function(tessivar_settings target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS)
  # The fuzzing build uses clang, whose warnings differ from those of the
  # compiler the project is kept clean with; there they show but stop nothing.
  set(werror -Werror)
  if(TESSIVAR_FUZZ)
    set(werror "")
  endif()
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic ${werror}
    -Wno-missing-field-initializers) # aggregates may leave trailing members at their defaults
endfunction()

# tessivar_library(<name> SOURCES ... LIBS ...): a static library whose public
# headers are included as <folder/Header.h> from the src/ root.
function(tessivar_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  tessivar_settings(${name})
endfunction()

# tessivar_test(<name> SOURCES ... LIBS ... [LABELS ...]): a QtTest program run
# headless by ctest.
function(tessivar_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  tessivar_settings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    LABELS "${ARG_LABELS}")
endfunction()
