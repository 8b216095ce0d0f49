# The order of a parallel ctest run: ctest starts the tests of the highest COST first when it
# has no times of its own from an earlier run in the build folder (a fresh build). Without it,
# the longest tests start wherever their program falls in the list, and the last to start runs
# alone on one core at the end of the run. The costs are their seconds on two cores (the dev
# pass; the level splits, the key-move pool, the scheduler and the forced-mate pool solves
# weighted by their much longer times under ThreadSanitizer); a wrong or missing cost only
# changes the order. Included by ctest after the engine programs' lists (names absent from a
# build are ignored); the window tests and the tools set their own costs where they are declared.
foreach(_cost_and_tests
    "400;LevelSplits.ASpentBudgetFallsBackToTheSerialSearch;LevelSplits.KeySetsDoNotDependOnThreadsOrLevels"
    "400;KeyMovePool.KeepsTheKeysThatFailTheHeuristicsPassInMatesInSix"
    "350;SchedulerThreads.ScheduledSolvesKeepTheKeysAndSurvivePauses"
    "250;FFMSplitSolves.APoolSolveSplitsThePassAndFindsTheKeysOfTheSingleThreadedSolve;FFMSplitSolves.EveryKeysVerdictEqualsTheSingleThreadedOne"
    "300;LevelSplits.IdleProcessorsTakeAdditionalSplitsAtTwoLevels;SolveSettings.LevelsAndSchedulerLevelsOfTheProblemTakeEffect"
    "200;DeepSplitPauses.TwoHundredPausesAndResumesKeepThePublishedKey;KeyMovePool.KeepsTheKeysThatFailTheHeuristicsPassInMatesInFive"
    "150;LevelSplits.PausesAndResumesDuringASplitSolveChangeNothing;SplitPauses.NoNodeIsSearchedWhilePausedAndTheKeysStay"
    "100;NodeScheduling.ASingleScheduledThreadKeepsTheKeys;NextMoveWorkers.AWorkerAskedForTheNextKeyMoveMovesOnAndTheMoveItLeftStaysOpen"
    "25;EngineJobs.StartPauseResumeStopManyTimes"
    "20;SplitFailures.AFailedLevelOrScheduledThreadEndsTheSolveWithItsError"
    "14;Threads/FFMSplitStub.AThrowingProgressCallbackLeavesNoThreadBehind/N64"
    "13;Threads/FFMSplitStub.AMateOrAFailureInThreadThreeStopsTheOthersAndCountsOnlyAfterAllEnded/N8"
    "12;Threads/FFMSplitStub.AMateOrAFailureInThreadThreeStopsTheOthersAndCountsOnlyAfterAllEnded/N64"
    "11;Children/ForcedMateLoggingSplits.AfterASplitTheSpawningThreadKeepsWritingItsOwnLog/Logging"
    "10;Threads/FFMSplitStub.AStopForTheSpawnerTakesNoDepthMutex/N64"
    "10;Threads/FFMSplitStub.APairForThisNodeIsRethrownAndOneBelowItIsNot/N8"
    "9;EngineJobs.ClearingTheRegisterAfterSolveStopCyclesGivesItsMemoryBack"
    "8;Threads/FFMSplitStub.AStopPendingForTheParentIsBackAfterwards/N64;GlobalRegisterGeneration.AStoppedGenerationGoesOnToTheSameFiles"
    "7;DeepMates/DeepAgreement.FindsTheCompleteKeySet/two_rooks_against_king_and_pawn_in_six_1_threads"
    "7;TablebaseOrdering.MateTheSearchCannotProveIsNotReported;SolvingDriver.TimeOutThreadRules"
    "6;KeyMovePool.TheTimeLimitEndsTheRun;KeyMovePool.StopPauseAndResumeFromAnotherThreadNeverHang"
    "6;DeepMates/DeepAgreement.FindsTheCompleteKeySet/two_rooks_king_on_d5_in_six_1_threads"
    "5;DoubtfulMates.HeuristicsPassReportsOnlyTrueKeys;GlobalRegisterGeneration.PromotionFilesKeepOnlyWhatHoldsForEveryPromotedPiece")
  list(POP_FRONT _cost_and_tests _cost)
  set_tests_properties(${_cost_and_tests} PROPERTIES COST ${_cost})
endforeach()
