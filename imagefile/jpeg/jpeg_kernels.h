// The JPEG hot loops in two builds: the portable ones (SSE2 at most) and
// AVX2 ones from a unit compiled for AVX2, chosen at run time. Both give
// the same bytes for every input.
#pragma once

#include <cstdint>

struct JpegQuantTable;

// Whether the processor and the kernel run AVX2 code, asked once; the
// public kernels then run their AVX2 build.
bool JpegUseAvx2();

void JpegInverseDctPortable(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out,
                            int stride);
void JpegForwardDctPortable(const std::uint8_t* in, int stride, const JpegQuantTable& quant,
                            std::int16_t* coef);
void JpegYccToBgrPortable(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                          std::uint8_t* bgr, int n);
void JpegYccToBgrHalfChromaPortable(const std::uint8_t* y, const std::uint8_t* cb,
                                    const std::uint8_t* cr, std::uint8_t* bgr, int n);
void JpegBgrToYccPortable(const std::uint8_t* bgr, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                          int n);

// The AVX2 builds; call them only where JpegAvx2Usable() holds.
void JpegInverseDctAvx2(const std::int16_t* coef, const std::uint16_t* quant, std::uint8_t* out,
                        int stride);
void JpegForwardDctAvx2(const std::uint8_t* in, int stride, const JpegQuantTable& quant,
                        std::int16_t* coef);
void JpegYccToBgrAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                      std::uint8_t* bgr, int n);
void JpegYccToBgrHalfChromaAvx2(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr,
                                std::uint8_t* bgr, int n);
void JpegBgrToYccAvx2(const std::uint8_t* bgr, std::uint8_t* y, std::uint8_t* cb, std::uint8_t* cr,
                      int n);
