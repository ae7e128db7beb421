# Tests that end the LibreOffice of ended Velmoras run alone: every Velmora,
# login and exam screen beside them ends such a LibreOffice too, so a test
# running beside them could end their stand-ins first, or they its own.
set_tests_properties(OfficeEndTest.OnlyTheLibreOfficeOfAnEndedOwnerEndsWithItsProfileAndPipe
                     OfficeEndTest.AnotherUsersLibreOfficeIsLeftAlone
                     OfficeEndTest.ALibreOfficeThatDoesNotGoWhenAskedIsKilled
                     PROPERTIES RUN_SERIAL TRUE)
