// SEED control headers: splitting runs of control records into blockettes and
// reading the fields of the blockettes the volume reader uses. Bodies are the
// bytes after a blockette's 7-character type and length; columns count from
// 0 there and restart behind each '~'-terminated variable field.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// The type and length of the control blockette whose 7-character head
// ("%03d%04d", spaces allowed) begins `head`: false when it is not one, its
// type is not above 0 or its length below 8.
bool Seed_Control_Blockette_Head(std::string_view head, int* type, int* length);

// Calls `visit(type, body)` for each blockette of a control-header stream
// (the record bodies of one record and its continuation records, joined).
// Stops at blank padding, at a header that is not "%03d%04d" with a type
// above 0 and a length of at least 8, or at a blockette cut off by the end.
void Walk_Seed_Control_Blockettes(std::string_view stream,
                                  const std::function<void(int, std::string_view)>& visit);

// Blockette 5, 8 or 10: the logical record length exponent (columns 4..5),
// 0 when unreadable.
int Seed_Volume_Length_Exponent(std::string_view body);

// Blockette 34: unit lookup code and name (at most 15 characters). False when
// the code is unreadable.
bool Parse_Seed_Unit(std::string_view body, int* code, std::string* name);

// Blockette 50.
struct Seed_Station_Fields {
    std::string station, network;  // trimmed
    double latitude = 0, longitude = 0;
    float elevation = 0;
};
void Parse_Seed_Station(std::string_view body, Seed_Station_Fields* out);

struct SeedChannelRec;
// Blockette 52 into a channel record (texts trimmed; the comment at most 31
// characters); sensitivity and its frequency start at 1.
void Parse_Seed_Channel(std::string_view body, SeedChannelRec* out);

// Blockette 58: stage, sensitivity and frequency.
void Parse_Seed_Sensitivity(std::string_view body, int* stage, double* sensitivity, float* frequency);

// Blockette 74: identity and the series span in seconds (end - start; 0 when
// either time is unreadable).
struct Seed_Span_Fields {
    std::string station, location, channel, network;
    double span_seconds = 0;
};
void Parse_Seed_Time_Span(std::string_view body, Seed_Span_Fields* out);
