# The load tests run alone: beside other tests their hundreds of clients
# can miss their time limits on a small machine.
set_tests_properties(FtpServerTest.TwoHundredConcurrentSessionsLeaveNothingBehind
                     WebServerTest.FiveHundredConcurrentConnectionsLeaveNothingBehind PROPERTIES RUN_SERIAL TRUE)
