// Work buffers a container keeps for its drawing and processing helpers.
#pragma once

#include <vector>

struct ZQ_WaveScratch {
    int index = -1;
    std::vector<float> buffers[3];  // empty until used, released with the container
    int capacity = 1024;
};
