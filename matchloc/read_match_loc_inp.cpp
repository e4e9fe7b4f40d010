#include "matchloc/read_match_loc_inp.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <new>
#include <string_view>
#include <type_traits>

#include "platform/format_text.h"
#include "signal/line_reader.h"
#include "signal/quote_text.h"
#include "signal/text_fields.h"

namespace {

constexpr int kMaxVertices = 20;
constexpr float kDefaultCC = 0.8f;
// Longest path a folder or file field may hold (Linux's PATH_MAX).
constexpr std::size_t kMostPathChars = 4096;

// The words that stand before the '=' of each data line in the files this
// program writes and documents, by position (1-based). The words are free,
// but one that belongs to another position shows a missing, repeated or
// misplaced line, which would shift every later value.
struct Position_Words {
    int position;
    const char* words[3];
};
constexpr Position_Words kWords[] = {
    {1, {"path_templ"}},  {2, {"path_cont"}},   {3, {"path_out"}},    {4, {"1D_velmod"}},
    {5, {"f_naming"}},    {6, {"scan_start"}},  {7, {"scan_end"}},    {8, {"num_templ"}},
    {9, {"chn_flag"}},    {10, {"phase"}},      {11, {"sampl_rate"}}, {12, {"filter_fl"}},
    {13, {"filter_fh"}},  {14, {"filt_flag"}},  {15, {"len_fft", "len", "t_load"}},
    {16, {"t_before"}},   {17, {"t_after"}},    {18, {"t_mask"}},     {19, {"CCmi"}},
    {20, {"SNRmi"}},      {21, {"Search R_H", "R_H"}}, {22, {"Grid_num_H"}},
    {23, {"Search R_V", "R_V"}}, {24, {"Grid_num_V"}}, {25, {"run_flat"}},
    {26, {"out_flat"}},   {27, {"time_zone"}},  {28, {"tz_seed_fn"}}, {29, {"Mmi"}},
    {30, {"Pline", "renam_net"}},
};

bool Same_Word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The position whose word begins `line` (the text before its '=', or its
// first word when it has none), with the word; 0 when the word is no
// position's.
int Position_Of(std::string_view line, const char** word)
{
    std::size_t end = line.find('=');
    if (end == std::string_view::npos) end = line.find_first_of(" \t,");
    std::string_view w = line.substr(0, end);
    const std::size_t first = w.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 0;
    w = w.substr(first, w.find_last_not_of(" \t") + 1 - first);
    for (const Position_Words& p : kWords)
        for (const char* known : p.words)
            if (known && Same_Word(w, known)) {
                *word = known;
                return p.position;
            }
    return 0;
}

// Walks the data lines of one parameter file and turns each failure into a
// message naming the file, the line and the field.
class Param_Lines {
public:
    Param_Lines(const std::string& path, Text_File* file) : path_(path), file_(file) {}

    enum class Kind { data, marker, end };

    // Reads the next data line. An "[END]" marker line is a line of its own
    // whose values all take their defaults.
    Kind Next()
    {
        line_.clear();
        if (Read_Data_Line(line_, file_)) return kind_ = Kind::data;
        return kind_ = line_.compare(0, 5, "[END]") == 0 ? Kind::marker : Kind::end;
    }

    // Reads data line `position`, which must exist.
    bool Required(int position, const char* field)
    {
        if (Next() != Kind::end) return In_Place(position, field);
        if (Read_Failed()) return false;
        int last = file_->Line_Number();
        error_ = path_ + (last == 0 ? std::string(": the file is empty")
                                    : ": line " + std::to_string(last) + ": the file ends here") +
                 "; data line " + std::to_string(position) + " (" + field + ") is missing";
        return false;
    }

    // False (with the message) when the data line just read begins with the
    // word of another position.
    bool In_Place(int position, const char* field)
    {
        if (kind_ != Kind::data) return true;
        const char* word = nullptr;
        const int at = Position_Of(line_, &word);
        if (at == 0 || at == position) return true;
        const std::string here = "data line " + std::to_string(position) + " (" + field + ")";
        const std::string gives = Format_Text("this line gives %s (data line %d)", word, at);
        return Fail(field, at > position ? here + " is missing: " + gives
                                         : here + " expected, but " + gives + ": a line is repeated or out of order");
    }

    // After Next() gave Kind::end: true (with the message) when it was a
    // read error rather than the end of the input.
    bool Read_Failed()
    {
        if (file_->Error().empty()) return false;
        error_ = path_ + ": line " + std::to_string(file_->Line_Number() + 1) + ": " + file_->Error();
        return true;
    }

    bool Fail(const char* field, const std::string& what)
    {
        error_ = path_ + ": line " + std::to_string(file_->Line_Number()) + ": " + field + ": " + what;
        return false;
    }

    // The value after the first '=': a text, an int or a float.
    bool Text(const char* field, std::string* out)
    {
        if (kind_ == Kind::marker) return true;
        if (line_.find('=') == std::string::npos) return No_Equals(field);
        std::string text = Key_String(line_, "=", std::string());
        if (text.size() > kMostPathChars)
            return Fail(field,
                        Format_Text("%zu characters, more than a path holds (%zu)", text.size(), kMostPathChars));
        *out = std::move(text);
        return true;
    }
    bool Int(const char* field, int* out) { return Number(field, "=", out, true); }
    bool Float(const char* field, float* out) { return Number(field, "=", out, true); }

    // The value after an optional keyword; absent keeps `*out`.
    bool Key_Int(const char* field, const char* key, int* out) { return Number(field, key, out, false); }
    bool Key_Float(const char* field, const char* key, float* out)
    {
        return Number(field, key, out, false);
    }

    // "%4d %2d %2d %2d" after '=': year, month, day, hour. An empty value
    // leaves zeros (the caller then gives the hours); fields not read stay 0.
    bool Hour(const char* field, DateTimeRec* out)
    {
        if (kind_ == Kind::marker) return true;
        std::size_t eq = line_.find('=');
        if (eq == std::string::npos) return No_Equals(field);
        std::size_t pos = eq + 1;
        if (line_.find_first_not_of(" \t", pos) == std::string::npos) return true;
        DateTimeRec t;
        int* parts[] = {&t.year, &t.month, &t.day, &t.hour};
        const int widths[] = {4, 2, 2, 2};
        for (int i = 0; i < 4; ++i) {
            if (Scan_Int(line_, &pos, parts[i], widths[i])) continue;
            if (i == 0) return Unreadable(field, eq + 1);
            break;
        }
        *out = t;
        return true;
    }

    // "%f %f %f" after '=' into the thresholds of three, two and one
    // stations; those not given take 0.8, but at least one must be.
    bool Thresholds(const char* field, float* three, float* two, float* one)
    {
        if (kind_ == Kind::marker) return true;
        std::size_t eq = line_.find('=');
        if (eq == std::string::npos) return No_Equals(field);
        float v[3] = {kDefaultCC, kDefaultCC, kDefaultCC};
        std::size_t pos = eq + 1;
        int n = 0;
        while (n < 3 && Scan_Float(line_, &pos, &v[n])) {
            ++n;
            // "0.25, 0.5, 0.8" is meant as three thresholds too.
            std::size_t next = line_.find_first_not_of(" \t", pos);
            if (next != std::string::npos && line_[next] == ',') pos = next + 1;
        }
        if (n == 0) return Unreadable(field, eq + 1);
        *three = v[0];
        *two = v[1];
        *one = v[2];
        return true;
    }

    Kind Current() const { return kind_; }
    const std::string& Line() const { return line_; }
    const std::string& Error() const { return error_; }

private:
    template <class T>
    bool Number(const char* field, const char* key, T* out, bool required)
    {
        if (kind_ == Kind::marker) return true;
        Key_Status s;
        if constexpr (std::is_same_v<T, int>)
            s = Key_Find_Int(line_, key, out);
        else
            s = Key_Find_Float(line_, key, out);
        if (s == Key_Status::ok) return true;
        if (s == Key_Status::absent) return required ? No_Equals(field) : true;
        return Unreadable(field, line_.find(key) + std::char_traits<char>::length(key));
    }

    bool No_Equals(const char* field) { return Fail(field, "no '=' in " + Quote_Text(line_)); }

    // Names the word that stands where a number was expected.
    bool Unreadable(const char* field, std::size_t value_at)
    {
        std::size_t first = line_.find_first_not_of(" \t", value_at);
        if (first == std::string::npos) return Fail(field, "no value");
        std::size_t end = line_.find_first_of(" \t,;", first);
        std::string_view word = std::string_view(line_).substr(first, end == std::string::npos ? end : end - first);
        return Fail(field, Quote_Text(word, 40) + " is not a number");
    }

    const std::string& path_;
    Text_File* file_;
    std::string line_;
    Kind kind_ = Kind::end;
    std::string error_;
};

void End_Folder(std::string* folder)
{
    if (!folder->empty() && folder->back() != '/' && folder->back() != '\\') *folder += '/';
}

// Float to int toward zero, refusing values an int cannot hold.
bool Truncate(float v, int* out)
{
    if (!(std::fabs(v) < 2147483648.0f)) return false;
    *out = static_cast<int>(v);
    return true;
}

// Position 30: "Pline" and up to 20 vertices "%lf %lf", then the network
// renaming, either on that line (no polygon) or on the line after the
// vertices.
bool Read_Polygon_And_Renaming(Param_Lines& in, MatchLocParams* q)
{
    if (in.Next() != Param_Lines::Kind::data) return !in.Read_Failed();
    if (in.Line().find("Pline") != std::string::npos) {
        for (;;) {
            if (in.Next() != Param_Lines::Kind::data) return !in.Read_Failed();
            if (q->pline.size() == static_cast<std::size_t>(kMaxVertices)) break;
            Polygon_Vertex v;
            std::size_t pos = 0;
            if (!Scan_Double(in.Line(), &pos, &v.x) || !Scan_Double(in.Line(), &pos, &v.y)) break;
            q->pline.push_back(v);
        }
        // A line that ends the block must be the renaming: anything else is
        // a damaged vertex or one too many, and a cut polygon, or a renaming
        // passed over, would go unseen.
        if (in.Line().find("renam_net=") == std::string::npos)
            return in.Fail("Pline", q->pline.size() == static_cast<std::size_t>(kMaxVertices)
                                        ? Quote_Text(in.Line()) + " after vertex " + std::to_string(kMaxVertices) +
                                              ": a polygon has at most " + std::to_string(kMaxVertices) +
                                              " vertices, and only renam_net= may follow them"
                                        : "vertex " + std::to_string(q->pline.size() + 1) + " " +
                                              Quote_Text(in.Line()) + " is not two numbers (longitude latitude)");
    } else if (!in.In_Place(30, "Pline")) {
        return false;
    }
    if (in.Line().find("renam_net=") != std::string::npos)
        q->renam_net = Key_String(in.Line(), "=", std::string());
    return true;
}

bool Read_Lines(Param_Lines& in, MatchLocParams* q)
{
    // Positions 1 to 5: texts.
    if (!in.Required(1, "path_templ") || !in.Text("path_templ", &q->path_templ)) return false;
    if (!in.Required(2, "path_cont") || !in.Text("path_cont", &q->path_cont)) return false;
    if (!in.Required(3, "path_out") || !in.Text("path_out", &q->path_out)) return false;
    if (!in.Required(4, "1D_velmod") || !in.Text("1D_velmod", &q->velmod_1D)) return false;
    if (!in.Required(5, "f_naming") || !in.Text("f_naming", &q->f_naming)) return false;
    End_Folder(&q->path_templ);
    End_Folder(&q->path_cont);
    End_Folder(&q->path_out);

    // Positions 6 and 7: the scan range in hours.
    if (!in.Required(6, "scan_start") || !in.Hour("scan_start", &q->scan_start)) return false;
    if (!in.Required(7, "scan_end") || !in.Hour("scan_end", &q->scan_end)) return false;

    // Positions 8 to 14.
    if (!in.Required(8, "num_templ") || !in.Int("num_templ", &q->num_templ)) return false;
    if (!in.Required(9, "chn_flag") || !in.Int("chn_flag", &q->chn_flag)) return false;
    if (!in.Required(10, "phase") || !in.Int("phase", &q->phase)) return false;
    if (!in.Required(11, "sampl_rate") || !in.Int("sampl_rate", &q->sampl_rate)) return false;
    if (q->sampl_rate < 1) return in.Fail("sampl_rate", "must be at least 1");
    if (!in.Required(12, "filter_fl") || !in.Float("filter_fl", &q->filter_fl)) return false;
    if (!in.Required(13, "filter_fh") || !in.Float("filter_fh", &q->filter_fh)) return false;
    float filt = static_cast<float>(q->filt_flag);
    if (!in.Required(14, "filt_flag") || !in.Float("filt_flag", &filt)) return false;
    if (!Truncate(filt, &q->filt_flag)) return in.Fail("filt_flag", "out of range");

    // Position 15: the correlation length as "_fft=" or "len=", or the
    // seconds loaded per window as "t_load=".
    if (!in.Required(15, "len_fft")) return false;
    int len_fft = 0;
    int t_load = -1;
    if (!in.Key_Int("len_fft", "_fft=", &len_fft) || !in.Key_Int("len_fft", "len=", &len_fft) ||
        !in.Key_Int("t_load", "t_load=", &t_load))
        return false;
    // "t_load= 0" asks for windows of no length; "len_fft= 0" beside a
    // positive t_load is the usual placeholder.
    if (t_load <= 0 && len_fft <= 0 && in.Line().find("t_load=") != std::string::npos)
        return in.Fail("t_load", "t_load= " + std::to_string(t_load) +
                                     ": the seconds loaded per window must be positive (or give len_fft=)");
    q->len_fft = len_fft;
    q->t_load = static_cast<float>(t_load);
    if (t_load > 0) {
        double samples = static_cast<double>(q->sampl_rate) * t_load;
        if (samples > INT_MAX) return in.Fail("t_load", "too many samples at this sampl_rate");
        q->len_fft = static_cast<int>(samples);
    } else if (len_fft > 0) {
        q->t_load = static_cast<float>(len_fft / q->sampl_rate);
    }

    // Positions 16 to 25.
    if (!in.Required(16, "t_before") || !in.Float("t_before", &q->t_before)) return false;
    if (!in.Required(17, "t_after") || !in.Float("t_after", &q->t_after)) return false;
    if (!in.Required(18, "t_mask") || !in.Float("t_mask", &q->t_mask)) return false;
    if (!in.Required(19, "CCmi") ||
        !in.Thresholds("CCmi", &q->CCmi_3sta, &q->CCmi_2sta, &q->CCmi_1sta) ||
        !in.Key_Int("remove_mean", "remove_mean=", &q->remove_mean))
        return false;
    if (!in.Required(20, "SNRmi") || !in.Float("SNRmi", &q->SNRmi)) return false;
    if (!in.Required(21, "Search R_H") || !in.Float("Search R_H", &q->R_H)) return false;
    if (!in.Required(22, "Grid_num_H") || !in.Int("Grid_num_H", &q->Grid_num_H)) return false;
    // Whole kilometres only: "1.5" reads as 1.
    int r_v = static_cast<int>(q->R_V);
    if (!in.Required(23, "Search R_V") || !in.Int("Search R_V", &r_v)) return false;
    q->R_V = static_cast<float>(r_v);
    if (!in.Required(24, "Grid_num_V") || !in.Int("Grid_num_V", &q->Grid_num_V)) return false;
    if (!in.Required(25, "run_flat") || !in.Int("run_flat", &q->run_flat)) return false;

    // Position 26: output level and the cut and save settings.
    if (!in.Required(26, "out_flat") || !in.Int("out_flat", &q->out_flat) ||
        !in.Key_Int("sac_b", "sac_b=", &q->sac_b) || !in.Key_Int("sac_len", "sac_len=", &q->sac_len) ||
        !in.Key_Float("m>=", "m>=", &q->out_mag_min) || !in.Key_Float("C>=", "C>=", &q->out_cc_min))
        return false;

    if (!in.Required(27, "time_zone") || !in.Float("time_zone", &q->time_zone)) return false;
    if (!in.Required(28, "tz_seed_fn") || !in.Float("tz_seed_fn", &q->tz_seed_fn)) return false;

    // Position 29: the template limits, each after its keyword.
    if (!in.Required(29, "Mmi") || !in.Key_Float("Mmi", "Mmi=", &q->Mmi) ||
        !in.Key_Float("Mmx", "Mmx=", &q->Mmx) || !in.Key_Float("Hmi", "Hmi=", &q->Hmi) ||
        !in.Key_Float("Hmx", "Hmx=", &q->Hmx) || !in.Key_Float("Rmx", "Rmx=", &q->Rmx))
        return false;

    return Read_Polygon_And_Renaming(in, q);
}

}  // namespace

int ReadMatchLocInp(const std::string& path, MatchLocParams* p, std::string* error)
{
    // The one input of a run that may come through a FIFO (a script writing
    // it as the run starts): the run waits for its writer.
    ZQ_LineReader reader;
    Text_File* file = reader.Open(path, platform::Local_Input::any_file);
    if (!file) {
        if (error) *error = reader.Error();
        return 0;
    }
    // A file with an endless line (a link to /dev/zero) takes memory until
    // there is none: refused as any file that cannot be read.
    try {
        Param_Lines in(path, file);
        MatchLocParams q;
        if (!Read_Lines(in, &q)) {
            if (error) *error = in.Error();
            return 0;
        }
        *p = std::move(q);
        return 1;
    } catch (const std::bad_alloc&) {
        if (error) *error = path + ": not enough memory to read it";
        return 0;
    }
}
