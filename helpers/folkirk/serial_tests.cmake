# Tests that end processes by name run alone: a test running beside them
# could end their stand-in programs, or they its own.
set_tests_properties(FolkirkTest.ResetEndsTheApplicationsOfItsKind FolkirkTest.ProcessesOfOtherUsersAreLeftRunning
                     PROPERTIES RUN_SERIAL TRUE)
