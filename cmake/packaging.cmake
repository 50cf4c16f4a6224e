# The version of shf, what `cmake --install build --prefix P` puts into P,
# and the tests of an installed copy:
#
#   P/bin/shf, P/bin/shf72ge                     the programs
#   P/lib/libshf_core.a                          the library core (shf::core)
#   P/include/shf/engine/engine.hpp, ...         its public headers: the engine's API and what it includes
#   P/lib/cmake/shf/shfConfig.cmake, ...         find_package(shf) -> shf::core
#   P/lib/pkgconfig/shf.pc                       pkg-config --cflags --libs shf
#   P/share/shf/ame2020_mass.txt, ...            the measured data, found by the installed programs
#   P/share/man/man1/shf.1                       the man page, from `shf --help` (help2man)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# ---- the version (cmake/shf_version.cmake): written at every build into
# generated/shf_version.inc, which src/cli/version.cpp includes ----
set(SHF_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(SHF_VERSION_COMMAND ${CMAKE_COMMAND} -DSHF_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                        -DSHF_VERSION_OUTPUT=${SHF_GENERATED_DIR}/shf_version.inc -P
                        ${CMAKE_SOURCE_DIR}/cmake/shf_version.cmake)
execute_process(COMMAND ${SHF_VERSION_COMMAND} COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${SHF_GENERATED_DIR}/shf_version.inc.txt SHF_VERSION_FULL LIMIT_COUNT 1)
string(REGEX MATCH "^[0-9]+\\.[0-9]+\\.[0-9]+" SHF_VERSION_CORE "${SHF_VERSION_FULL}")
message(STATUS "shf version ${SHF_VERSION_FULL}")
add_custom_target(shf_version COMMAND ${SHF_VERSION_COMMAND}
                  BYPRODUCTS ${SHF_GENERATED_DIR}/shf_version.inc ${SHF_GENERATED_DIR}/shf_version.inc.txt VERBATIM)
foreach(target IN ITEMS shf_cli shf_py_objects)
  if(TARGET ${target})
    target_include_directories(${target} PRIVATE ${SHF_GENERATED_DIR})
    add_dependencies(${target} shf_version)
  endif()
endforeach()

# ---- where the installed programs and the Python module find the data ----
file(RELATIVE_PATH SHF_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/shf)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/cli/data_location.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             SHF_DATA_FROM_BIN="${SHF_DATA_FROM_BIN}")
if(TARGET shf_py_objects)
  target_compile_definitions(shf_py_objects PRIVATE SHF_PYTHON_MODULE)
endif()

# ---- installation ----
install(TARGETS shf shf72ge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set_target_properties(shf_core PROPERTIES EXPORT_NAME core)
target_compile_features(shf_core PUBLIC cxx_std_20)
install(TARGETS shf_core EXPORT shfTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/shf)
install(EXPORT shfTargets NAMESPACE shf:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/shf)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/shfConfig.cmake.in ${SHF_GENERATED_DIR}/shfConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/shf
                              PATH_VARS CMAKE_INSTALL_DATADIR)
# 0.x: a new minor version may change the API.
write_basic_package_version_file(${SHF_GENERATED_DIR}/shfConfigVersion.cmake VERSION ${SHF_VERSION_CORE}
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${SHF_GENERATED_DIR}/shfConfig.cmake ${SHF_GENERATED_DIR}/shfConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/shf)

install(CODE "set(SHF_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(SHF_HEADER_ROOTS engine/engine.hpp)
set(SHF_INCLUDE_DESTINATION \"${CMAKE_INSTALL_INCLUDEDIR}/shf\")
include(\"${CMAKE_SOURCE_DIR}/cmake/shf_install_headers.cmake\")")

# The pkg-config file, with the version of the build being installed; the
# prefix relative to the file's own directory, so that a moved prefix works.
file(RELATIVE_PATH SHF_PC_UP ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" SHF_PC_UP "${SHF_PC_UP}")
install(CODE "file(STRINGS \"${SHF_GENERATED_DIR}/shf_version.inc.txt\" SHF_VERSION_FULL LIMIT_COUNT 1)
set(SHF_PC_UP \"${SHF_PC_UP}\")
set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
set(CMAKE_INSTALL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
configure_file(\"${CMAKE_SOURCE_DIR}/cmake/shf.pc.in\" \"${SHF_GENERATED_DIR}/shf.pc\" @ONLY)
file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
     FILES \"${SHF_GENERATED_DIR}/shf.pc\")")

install(FILES ${CMAKE_SOURCE_DIR}/data/ame2020_mass.txt ${CMAKE_SOURCE_DIR}/data/charge_radii_2013.csv
              ${CMAKE_SOURCE_DIR}/data/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/shf)

# ---- the man page ----
find_program(SHF_HELP2MAN help2man)
if(SHF_SANITIZE OR SHF_TSAN)
  # Sanitizer builds are for the tests; they install nothing of their own.
elseif(SHF_HELP2MAN)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/shf.1
                     COMMAND ${CMAKE_COMMAND} -DSHF=$<TARGET_FILE:shf> -DHELP2MAN=${SHF_HELP2MAN}
                             -DSTATIC=${CMAKE_SOURCE_DIR}/cmake/shf.h2m -DOUTPUT=${CMAKE_BINARY_DIR}/shf.1
                             -P ${CMAKE_SOURCE_DIR}/cmake/shf_man.cmake
                     DEPENDS shf ${CMAKE_SOURCE_DIR}/cmake/shf.h2m ${CMAKE_SOURCE_DIR}/cmake/shf_man.cmake
                     COMMENT "Writing the man page shf.1" VERBATIM)
  add_custom_target(shf_man ALL DEPENDS ${CMAKE_BINARY_DIR}/shf.1)
  install(FILES ${CMAKE_BINARY_DIR}/shf.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man page (apt-get install help2man)")
endif()

# ---- tests of the installed copy ----
if(BUILD_TESTING AND NOT SHF_SANITIZE AND NOT SHF_TSAN)
  # Installs into a temporary prefix; builds and runs a consumer project
  # (find_package and pkg-config) and the installed programs.
  add_test(NAME install.prefix_and_consumer
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/check_install.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR})
  set_tests_properties(install.prefix_and_consumer PROPERTIES TIMEOUT 600)
  add_test(NAME install.version_script
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/check_version_script.sh ${CMAKE_SOURCE_DIR})
endif()
