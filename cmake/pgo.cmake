# Profile-guided optimisation (GCC), with link-time optimisation.
#
#   cmake -S . -B build -DQUENDREL_PGO=ON && cmake --build build
#
# builds this project a second time in <build>/pgo-train with instrumented
# code (the engine alone), runs it on the training workload (bench, and a
# perft for the move generator), and compiles the engine here with the
# profile it wrote to <build>/pgo-data. Both builds have the same targets, so
# their objects have the same paths relative to their build directories;
# -fprofile-prefix-path strips the directories, which makes the profile of
# each object findable by the optimised build. A change to any source or
# header trains again and recompiles the engine with the new profile.
#
# Included after the engine targets are defined. The nested build passes
# QUENDREL_PGO_TRAINING_DIR (where its instrumented code writes the profile).

set(QUENDREL_PGO_TRAINING_DIR "" CACHE INTERNAL "Set by a profile-guided build for its instrumented one")

set(QUENDREL_PGO_TARGETS quendrel_lib quendrel)
# The depth of the training bench; empty for the bench's own (a shallower one
# trains the same paths in less time, for builds that are only checked).
set(QUENDREL_PGO_BENCH_DEPTH "" CACHE STRING "Depth of the profile-guided build's training bench (empty: the bench's default)")

if(QUENDREL_PGO_TRAINING_DIR)
  set(QUENDREL_PGO_FLAGS -fprofile-generate=${QUENDREL_PGO_TRAINING_DIR}
      -fprofile-prefix-path=${CMAKE_BINARY_DIR} -fprofile-update=single)
  foreach(target ${QUENDREL_PGO_TARGETS})
    target_compile_options(${target} PRIVATE ${QUENDREL_PGO_FLAGS})
    target_link_options(${target} PRIVATE ${QUENDREL_PGO_FLAGS})
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
  endforeach()
elseif(QUENDREL_PGO)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "QUENDREL_PGO needs GCC (the makefile's profile-build target works with GCC too)")
  endif()
  # A cross build trains its engine under an emulator (wine for Windows,
  # given as CMAKE_CROSSCOMPILING_EMULATOR).
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "QUENDREL_PGO trains by running the engine: a cross build needs CMAKE_CROSSCOMPILING_EMULATOR")
  endif()
  if(QUENDREL_SANITIZE)
    message(FATAL_ERROR "QUENDREL_PGO and QUENDREL_SANITIZE do not mix")
  endif()

  # The nested build runs as one step of this one, with as many jobs as
  # CMAKE_BUILD_PARALLEL_LEVEL says at configure time, else one per core.
  if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
    set(QUENDREL_PGO_JOBS $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  else()
    include(ProcessorCount)
    ProcessorCount(QUENDREL_PGO_JOBS)
  endif()
  set(QUENDREL_PGO_DATA ${CMAKE_BINARY_DIR}/pgo-data)
  set(QUENDREL_PGO_TRAIN ${CMAKE_BINARY_DIR}/pgo-train)
  set(QUENDREL_PGO_STAMP ${QUENDREL_PGO_DATA}/trained)
  file(GLOB_RECURSE QUENDREL_PGO_INPUTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp
       ${PROJECT_SOURCE_DIR}/src/*.h)
  list(APPEND QUENDREL_PGO_INPUTS ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake)

  add_custom_command(
    OUTPUT ${QUENDREL_PGO_STAMP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUENDREL_PGO_DATA}
    COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${QUENDREL_PGO_TRAIN} -G ${CMAKE_GENERATOR}
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
            -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS} -DQUENDREL_NATIVE=${QUENDREL_NATIVE} -DQUENDREL_TIER=${QUENDREL_TIER}
            -DQUENDREL_WERROR=${QUENDREL_WERROR} -DQUENDREL_CONSISTENCY_CHECKS=${QUENDREL_CONSISTENCY_CHECKS}
            -DQUENDREL_TESTS=OFF -DQUENDREL_BENCHMARKS=OFF -DQUENDREL_TOOLS=OFF
            -DQUENDREL_PGO_TRAINING_DIR=${QUENDREL_PGO_DATA}
    COMMAND ${CMAKE_COMMAND} --build ${QUENDREL_PGO_TRAIN} --target quendrel --parallel ${QUENDREL_PGO_JOBS}
    COMMAND ${CMAKE_COMMAND} -DENGINE=${QUENDREL_PGO_TRAIN}/quendrel${CMAKE_EXECUTABLE_SUFFIX}
            "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DBENCH_DEPTH=${QUENDREL_PGO_BENCH_DEPTH}
            -P ${PROJECT_SOURCE_DIR}/cmake/pgo-train.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${QUENDREL_PGO_STAMP}
    DEPENDS ${QUENDREL_PGO_INPUTS}
    COMMENT "Training the instrumented engine for the profile-guided build"
    VERBATIM)
  add_custom_target(quendrel_pgo_training DEPENDS ${QUENDREL_PGO_STAMP})

  # An object the engine never links (the PEXT tables where they are not
  # used) has no profile, and is compiled as without one.
  set(QUENDREL_PGO_FLAGS -fprofile-use=${QUENDREL_PGO_DATA} -fprofile-prefix-path=${CMAKE_BINARY_DIR}
      -Wno-missing-profile)
  foreach(target ${QUENDREL_PGO_TARGETS})
    add_dependencies(${target} quendrel_pgo_training)
    target_compile_options(${target} PRIVATE ${QUENDREL_PGO_FLAGS})
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    # Compiled again whenever the profile is.
    get_target_property(sources ${target} SOURCES)
    set_property(SOURCE ${sources} APPEND PROPERTY OBJECT_DEPENDS ${QUENDREL_PGO_STAMP})
  endforeach()
endif()
