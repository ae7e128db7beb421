# The killed Velmora's LibreOffice must still run when the login ends it:
# a Velmora, login or exam screen beside the test would end it first.
set_tests_properties(LeftOfficeTest.TheLoginEndsTheLibreOfficeOfAKilledVelmoraAndWhatItLeft
                     PROPERTIES RUN_SERIAL TRUE)
