# Tests that create the client's gap-text block: its name is fixed, so two
# of them running at once would read each other's block.
set_tests_properties(GapText.ReadFromTheClientsBlock MarkAllTest.FirstGapTokenTakesTheClientsText
                     PROPERTIES RESOURCE_LOCK gap_text_block)
