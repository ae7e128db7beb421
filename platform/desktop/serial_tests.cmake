# Tests that end the LibreOffice of ended Velmoras run alone: every Velmora,
# login and exam screen beside them ends such a LibreOffice too, so a test
# running beside them could end their LibreOffice first, or they its own.
set_tests_properties(AsUser/OfficeEndTest.OnlyLibreOfficeItselfOnAProfileOfTheTemporaryFolderIsEnded/Self
                     AsUser/OfficeEndTest.OnlyLibreOfficeItselfOnAProfileOfTheTemporaryFolderIsEnded/Nobody
                     AsUser/OfficeEndTest.TheConverterOfAVelmoraKilledWhileMarkingIsEnded/Self
                     AsUser/OfficeEndTest.TheConverterOfAVelmoraKilledWhileMarkingIsEnded/Nobody
                     OfficeEndOthersTest.AnotherUsersLibreOfficeIsLeftAlone
                     OfficeEndOthersTest.ALibreOfficeThatDoesNotGoWhenAskedIsKilled
                     PROPERTIES RUN_SERIAL TRUE)
