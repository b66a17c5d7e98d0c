# Read by ctest after the discovered tests: the longest ones start first, so
# that on a machine of few cores the short ones fill the other cores around
# them instead of one long test running alone at the end (without this, a
# fresh build directory has no timings and ctest takes the tests in order).
# A name no longer among the tests is ignored: keep the list to the ones
# that take seconds under the sanitizers.
set(quendrel_long_tests
    Levels.ASeedRepeatsTheLevelsGames
    TablebaseSelfPlay.WonEndingsAreMatedAndDrawnOnesHeld
    CommandProtocol.StoppedPerftGivesItsCountSoFarMarkedAsPartial
    Results.MultiPvLinesBestFirstWithFullVariations
    Protocol.EngineAnswersAfterLargeResizes
    SetOptionTest.HashNameValueAndClamping)
set_tests_properties(${quendrel_long_tests} PROPERTIES COST 1000)
