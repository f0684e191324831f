# Read by ctest after the test programs have listed their tests. The longest tests start first,
# so that on a fresh build folder, which has no timings of an earlier run yet, none of them is
# left to run alone at the end (ctest learns the real times from then on). The figures are
# seconds measured on two cores; a test renamed or gone is ignored.
foreach(entry IN ITEMS
        "ui.EditorSafety.SaveKilledMidWriteLeavesAWholeList 15"
        "ui.ChartPageTest.LabelsStayReadableAndApartAtEveryWindowSize 11"
        "quotesite.Gateway.AStalledUpstreamNeverHoldsAClientPastItsTimeLimit 10"
        "quotesite.Gateway.EndlessUpstreamBodiesStopAtTheCapAsTheyArrive 10"
        "e2e.PrintTest.ALoadThatReachedNoPageKeepsThePreviousCaptureFile 9"
        "packaging.BuildPackage 8"
        "e2e.Soak.TwoHundredLoadsWithSortsAndFindsThroughTheWindow 6"
        "e2e.PrintTest.FailedLoadsExitWithStatusOneAndTheMessage 6"
        "quotesite.PriceFile.ALargeFileNeverStallsThePagesAndItsBadLinesAreCounted 4"
        "quotesite.PriceFile.APipeOrADeviceInPlaceOfTheFileKeepsTheLastGoodPrices 4")
    string(REPLACE " " ";" entry "${entry}")
    list(GET entry 0 name)
    list(GET entry 1 seconds)
    set_tests_properties("${name}" PROPERTIES COST ${seconds})
endforeach()
