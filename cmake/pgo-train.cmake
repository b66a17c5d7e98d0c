# The training workload of a profile-guided build, run as
#   cmake -DENGINE=<instrumented quendrel> [-DEMULATOR=wine] [-DBENCH_DEPTH=n] -P pgo-train.cmake
# The search's bench covers search, evaluation and move generation as games
# use them; a perft of a position full of special moves adds the generator's
# rarer paths. Output goes to files beside the engine.
# (The policies of the project's CMake version: an empty BENCH_DEPTH is an
# empty list element, dropped from the command, without a policy warning.)
cmake_minimum_required(VERSION 3.20)
get_filename_component(dir ${ENGINE} DIRECTORY)
set(kiwipete r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1)
foreach(run "bench;${BENCH_DEPTH}" "perft;4;${kiwipete}")
  list(GET run 0 name)
  execute_process(COMMAND ${EMULATOR} ${ENGINE} ${run} OUTPUT_FILE ${dir}/training-${name}.txt RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "training run '${name}' failed: ${result}")
  endif()
endforeach()
