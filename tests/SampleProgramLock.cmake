# Included by ctest after the discovered tests are known. The tests below start the sample
# contents' program (bin/start.sh); the launcher refuses to start a program whose name already
# runs anywhere on the machine, so two of them at the same time would make each other fail.
set_tests_properties(
  RunContentTest.AShotStartsTheContentWhichHasTheLinesUntilItEnds
  RunContentTest.TheDesktopRunsTheProgramFromTheGamesFolder
  UsageRunTest.RunsOfTheSampleContentsAreRecordedWithTheirPlayingTimes
  LinuxPackageListTest.RunStartsTheProgramAndFocusReturnsWhenItEnds
  PROPERTIES RESOURCE_LOCK sample_program)
