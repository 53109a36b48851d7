# The capture program's writers and its argument parsing as units: tables of captured entries in,
# text out (Wine only: they are Windows code in the capture's own dialect, wide strings and W calls).
if(WIN32)
  include(${CMAKE_SOURCE_DIR}/installer/capture/writers.cmake)
  zav_capture_writers_library(zav_capture_writers)
  zav_test(capture_writer_tests
    installer/ArgumentsTest.cpp
    installer/FormatAgreementTest.cpp
    installer/FormatEntries.cpp
    installer/ManifestOutputTest.cpp
    installer/RegFileTextTest.cpp
    installer/TreeArrangementTest.cpp
    installer/WixOutputTest.cpp)
  target_link_libraries(capture_writer_tests PRIVATE zav_capture_writers)
endif()
