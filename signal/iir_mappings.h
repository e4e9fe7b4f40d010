// Steps of the recursive filter design after the prototype: pre-warping,
// mapping the prototype to the pass type, and the bilinear transform.
// Analog sections hold the coefficients of s^0, s^1, s^2; digital ones those
// of z^0, z^-1, z^-2. Used by IIR_Design.
#pragma once

#include "signal/iir_prototypes.h"

// The analog frequency in Hz whose bilinear image at sample interval T lies at
// f: tan(2 pi f T / 2) * 2 / T / (2 pi).
double IIR_Warp(double f, double T);

// Each writes the analog sections of the mapped prototype into sn and sd and
// returns their count; a section whose label is none of "SP", "CP", "CPZ" is
// skipped. Low- and high-pass write proto.count sections with the corner at
// 1 rad/s (move it with IIR_Scale_Cutoff); band-pass and band-reject write up
// to 2 * proto.count sections for the corners fl and fh in Hz. sn and sd must
// hold 3 values for every section written.
int IIR_To_LowPass(const IIR_Prototype& proto, double* sn, double* sd);
int IIR_To_HighPass(const IIR_Prototype& proto, double* sn, double* sd);
// Gain at the centre frequency sqrt(fl * fh): the prototype's gain.
int IIR_To_BandPass(const IIR_Prototype& proto, double fl, double fh, double* sn, double* sd);
// Gain at zero frequency: the prototype's gain.
int IIR_To_BandReject(const IIR_Prototype& proto, double fl, double fh, double* sn, double* sd);

// Moves the corner of `count` analog sections from 1 rad/s to f Hz.
void IIR_Scale_Cutoff(double* sn, double* sd, int count, double f);

// Turns `count` analog sections into digital ones in place by
// s = (1 - z^-1) / (1 + z^-1); the digital denominators start with 1.
void IIR_Bilinear(double* sn, double* sd, int count);
