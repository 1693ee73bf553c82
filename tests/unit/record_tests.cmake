# The window definition record's tests: writer and reader against each other,
# against the stored StartupWindow, and the host tool's refusal of a bad icon.
# include()d from the unit tests' CMakeLists; needs the tools/ targets.
if(NOT TARGET GTest::gtest_main)
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# The reader's source is compiled in directly: the test needs no other part of
# the runtime layer.
add_executable(window_record_test
  ${CMAKE_CURRENT_LIST_DIR}/window_record_test.cpp
  ${CMAKE_SOURCE_DIR}/runtime/window_record.cpp)
target_link_libraries(window_record_test PRIVATE window_record_writer launcher_values GTest::gtest_main)
target_compile_definitions(window_record_test PRIVATE
  LAUNCHER_ICON_PATH="${LAUNCHER_ICON}"
  WINDOW_RECORD_PATH="${WINDOW_RECORD}")
# The stored-record test reads the file that the build writes.
add_dependencies(window_record_test window_record)
gtest_discover_tests(window_record_test DISCOVERY_MODE PRE_TEST)

add_test(NAME make_window_record_refuses_a_missing_icon
  COMMAND make_window_record ${CMAKE_CURRENT_BINARY_DIR}/no-such-icon.ico ${CMAKE_CURRENT_BINARY_DIR}/unused.rec)
add_test(NAME make_window_record_refuses_a_file_that_is_not_an_icon
  COMMAND make_window_record ${CMAKE_CURRENT_LIST_DIR}/window_record_test.cpp ${CMAKE_CURRENT_BINARY_DIR}/unused.rec)
set_tests_properties(make_window_record_refuses_a_missing_icon
  PROPERTIES PASS_REGULAR_EXPRESSION "make_window_record: cannot read the icon file")
set_tests_properties(make_window_record_refuses_a_file_that_is_not_an_icon
  PROPERTIES PASS_REGULAR_EXPRESSION "make_window_record: .* is not an icon \\(ICO\\) file")
