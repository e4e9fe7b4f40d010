# These tests count the other work ready on this process's CPUs: tests run
# beside them would be that work, so they run alone.
set_tests_properties(BusyCores.CountsOnlyOtherThreadsReadyOnItsOwnCpus
  BusyCores.BoundJobKeepsItsIdleCpusBesideABusyHost
  BusyCores.NeighbourOnItsOwnCpuTakesItAway
  BusyCores.OwnThreadsAreNotOthersWork PROPERTIES RUN_SERIAL TRUE)
