# Shared helpers for the project's targets.

# pdv_library(NAME [SHARED] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A library whose headers are included as "<folder>/<Header>.h" from the source root.
function(pdv_library name)
  cmake_parse_arguments(A "SHARED" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(A_SHARED)
    add_library(${name} SHARED ${A_SOURCES})
  else()
    add_library(${name} STATIC ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# pdv_test(NAME SOURCES ... [LIBS ...] [LABELS unit|integration|e2e] [GUI] [TIMEOUT s]
#          [SCREENS WIDTHxHEIGHT ...])
# One GoogleTest binary; each test case is registered with CTest. GUI tests get a QApplication.
# With SCREENS, every test case is registered once per screen size, named with the size after
# a "/", and runs on an offscreen screen of that size.
function(pdv_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS;LABELS;SCREENS" ${ARGN})
  if(NOT A_LABELS)
    set(A_LABELS unit)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE pdv_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE pdv_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_definitions(${name} PRIVATE
    PDV_TEST_DATA_DIR="${PDV_TEST_DATA_DIR}"
    PDV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PDV_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PDV_TEST_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT A_SCREENS)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    return()
  endif()
  foreach(screen IN LISTS A_SCREENS)
    if(NOT screen MATCHES "^([0-9]+)x([0-9]+)$")
      message(FATAL_ERROR "pdv_test(${name}): screen size ${screen} is not WIDTHxHEIGHT")
    endif()
    set(config "${CMAKE_CURRENT_BINARY_DIR}/${name}-screen-${screen}.json")
    file(WRITE "${config}"
      "{\"screens\": [{\"name\": \"${screen}\", \"x\": 0, \"y\": 0, \"width\": ${CMAKE_MATCH_1}, "
      "\"height\": ${CMAKE_MATCH_2}, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      TEST_SUFFIX "/${screen}"
      PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${config}")
  endforeach()
endfunction()

include(GoogleTest)
