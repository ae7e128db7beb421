# The load test runs alone: beside other tests its 200 clients can miss
# their time limits on a small machine.
set_tests_properties(FtpServerTest.TwoHundredConcurrentClients PROPERTIES RUN_SERIAL TRUE)
