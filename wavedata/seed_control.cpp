#include "wavedata/seed_control.h"

#include "signal/text_fields.h"
#include "wavedata/seed_reader.h"
#include "wavedata/seed_record.h"

namespace {

std::string Trim(std::string s)
{
    std::size_t a = 0;
    while (a < s.size() && s[a] == ' ') ++a;
    std::size_t b = s.size();
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// The variable field at the front of `*rest` (up to '~'); `*rest` moves behind
// the '~' (to its end when there is none).
std::string Take_Variable(std::string_view* rest)
{
    std::string field;
    const int n = Copy_To_Char(*rest, '~', &field);
    const std::size_t skip = static_cast<std::size_t>(n) + 1;
    *rest = skip < rest->size() ? rest->substr(skip) : std::string_view{};
    return field;
}

std::string_view From(std::string_view text, std::size_t column)
{
    return column < text.size() ? text.substr(column) : std::string_view{};
}

// "YYYY,DDD,HH:MM:SS.FFFF" as seconds since 1970; false when the year or day
// is missing. Missing time parts count as 0.
bool Seed_Time_Seconds(std::string_view text, double* out)
{
    std::size_t pos = 0;
    int year = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    if (!Scan_Int(text, &pos, &year) || pos >= text.size() || text[pos++] != ',') return false;
    if (!Scan_Int(text, &pos, &day)) return false;
    if (year < 1 || year > 9999 || day < 1 || day > 366) return false;
    if (pos < text.size() && text[pos] == ',' && Scan_Int(text, &(++pos), &hour) && pos < text.size() &&
        text[pos] == ':' && Scan_Int(text, &(++pos), &minute) && pos < text.size() && text[pos] == ':')
        Scan_Double(text, &(++pos), &second);
    *out = static_cast<double>(Seed_Days_Before_Year(year) + day - 1) * 86400.0 + hour * 3600.0 +
           minute * 60.0 + second;
    return true;
}

}  // namespace

bool Seed_Control_Blockette_Head(std::string_view head, int* type, int* length)
{
    if (head.size() < 7) return false;
    head = head.substr(0, 7);
    for (char c : head)
        if ((c < '0' || c > '9') && c != ' ') return false;
    *type = Field_Int(head, 0, 2, 0);
    *length = Field_Int(head, 3, 6, 0);
    return *type > 0 && *length >= 8;
}

void Walk_Seed_Control_Blockettes(std::string_view stream,
                                  const std::function<void(int, std::string_view)>& visit)
{
    std::size_t at = 0;
    while (at + 7 <= stream.size()) {
        int type, length;
        if (!Seed_Control_Blockette_Head(stream.substr(at, 7), &type, &length)) return;
        if (at + static_cast<std::size_t>(length) > stream.size()) return;
        visit(type, stream.substr(at + 7, static_cast<std::size_t>(length) - 7));
        at += static_cast<std::size_t>(length);
    }
}

int Seed_Volume_Length_Exponent(std::string_view body) { return Field_Int(body, 4, 5, 0); }

bool Parse_Seed_Unit(std::string_view body, int* code, std::string* name)
{
    *code = Field_Int(body, 0, 2, -1);
    if (*code < 0) return false;
    std::string text;
    Copy_To_Char(From(body, 3), '~', &text);
    *name = Trim(text).substr(0, 15);
    return true;
}

void Parse_Seed_Station(std::string_view body, Seed_Station_Fields* out)
{
    out->station = Trim(Copy_Range(body, 0, 4));
    out->latitude = Field_Double(body, 5, 14, 0);
    out->longitude = Field_Double(body, 15, 25, 0);
    out->elevation = static_cast<float>(Field_Double(body, 26, 32, 0));
    std::string_view rest = From(body, 40);
    Take_Variable(&rest);  // site name
    rest = From(rest, 9);  // network identifier, 32- and 16-bit word orders
    Take_Variable(&rest);  // start date
    Take_Variable(&rest);  // end date
    out->network = Trim(Copy_Range(rest, 1, 2));
}

void Parse_Seed_Channel(std::string_view body, SeedChannelRec* out)
{
    out->location = Trim(Copy_Range(body, 0, 1));
    out->channel = Trim(Copy_Range(body, 2, 4));
    std::string_view rest = From(body, 12);
    out->comment = Trim(Take_Variable(&rest)).substr(0, 31);
    out->unit_code = static_cast<std::int16_t>(Field_Int(rest, 0, 2, 0));
    out->calibration_unit_code = static_cast<std::int16_t>(Field_Int(rest, 3, 5, 0));
    out->latitude = Field_Double(rest, 6, 15, 0);
    out->longitude = Field_Double(rest, 16, 26, 0);
    out->elevation = Field_Float(rest, 27, 33, 0);
    out->local_depth = Field_Float(rest, 34, 38, 0);
    out->azimuth = Field_Float(rest, 39, 43, 0);
    out->dip = Field_Float(rest, 44, 48, 0);
    out->data_format_code = static_cast<std::int16_t>(Field_Int(rest, 49, 52, 0));
    out->record_length_exponent = static_cast<std::int16_t>(Field_Int(rest, 53, 54, 0));
    out->sample_rate = Field_Float(rest, 55, 64, 0);
    out->clock_drift = Field_Float(rest, 65, 74, 0);
    out->comment_count = static_cast<std::int16_t>(Field_Int(rest, 75, 78, 0));
    out->sensitivity = 1.0;
    out->sensitivity_frequency = 1.0f;
}

void Parse_Seed_Sensitivity(std::string_view body, int* stage, double* sensitivity, float* frequency)
{
    *stage = Field_Int(body, 0, 1, -1);
    *sensitivity = Field_Double(body, 2, 13, 0);
    *frequency = static_cast<float>(Field_Double(body, 14, 25, 0));
}

void Parse_Seed_Time_Span(std::string_view body, Seed_Span_Fields* out)
{
    out->station = Trim(Copy_Range(body, 0, 4));
    out->location = Trim(Copy_Range(body, 5, 6));
    out->channel = Trim(Copy_Range(body, 7, 9));
    std::string_view rest = From(body, 10);
    const std::string start = Take_Variable(&rest);
    rest = From(rest, 8);  // first sequence number and sub-sequence
    const std::string end = Take_Variable(&rest);
    out->network = Trim(Copy_Range(rest, 11, 12));
    double t0 = 0, t1 = 0;
    out->span_seconds = Seed_Time_Seconds(start, &t0) && Seed_Time_Seconds(end, &t1) ? t1 - t0 : 0;
}
