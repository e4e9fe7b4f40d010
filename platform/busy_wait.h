// Pauses that pace process launches and file retries.
#pragma once

// Returns after `units` of 1/1024 s; sleeps instead of spinning.
void Busy_Wait(int units);
