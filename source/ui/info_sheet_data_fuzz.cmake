# A fuzz build (which leaves out the module) still builds the Info Sheet value's reader: it needs
# only the host library and the record's file.
add_executable(info_sheet_data_fuzz ${CMAKE_CURRENT_LIST_DIR}/info_sheet_data_fuzz.cpp
               ${CMAKE_CURRENT_LIST_DIR}/info_sheet_data.cpp)
target_include_directories(info_sheet_data_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(info_sheet_data_fuzz PRIVATE cinema_host)
target_compile_options(info_sheet_data_fuzz PRIVATE -fsanitize=fuzzer)
target_link_options(info_sheet_data_fuzz PRIVATE -fsanitize=fuzzer)
set_property(GLOBAL APPEND PROPERTY TALVO_FUZZ_TARGETS info_sheet_data_fuzz)
