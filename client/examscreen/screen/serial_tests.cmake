# The killed Velmora's LibreOffice must still run when the login ends it:
# a Velmora, login or exam screen beside the test would end it first.
set_tests_properties(LeftOfficeTest.TheLoginEndsTheLibreOfficeOfAKilledVelmoraAndWhatItLeft
                     PROPERTIES RUN_SERIAL TRUE)
# Likewise the file manager of the ended Velmora, which every start ends.
set_tests_properties(Users/LeftFileManagerTest.TheNextStartEndsTheFileManagerOfAnEndedVelmoraOnly/SelfSigterm
                     Users/LeftFileManagerTest.TheNextStartEndsTheFileManagerOfAnEndedVelmoraOnly/SelfSigkill
                     Users/LeftFileManagerTest.TheNextStartEndsTheFileManagerOfAnEndedVelmoraOnly/NobodySigterm
                     Users/LeftFileManagerTest.TheNextStartEndsTheFileManagerOfAnEndedVelmoraOnly/NobodySigkill
                     PROPERTIES RUN_SERIAL TRUE)
