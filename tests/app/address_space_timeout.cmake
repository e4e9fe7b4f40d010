# The address-space tests start the program a few dozen times under limits
# where it used to hang for ever: a hang ends that test, not the whole run.
set_tests_properties(UnattendedExample.AddressSpaceLimitEndsTheRunInTimeWithItsStatusAndLine
  UnattendedExample.AddressSpaceLimitWithADisplayShowsNoWindowAndEndsInTime
  UnattendedExample.ExampleCompletesUnderEveryAddressSpaceLimitFromSixtyMegabytes PROPERTIES TIMEOUT 600)
