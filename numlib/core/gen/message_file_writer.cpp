#include "numlib/core/gen/message_file_writer.h"

#include <algorithm>
#include <sstream>

namespace nml::gen {
namespace {

constexpr unsigned kMagic = 29432;

std::uint16_t Key(int code) { return static_cast<std::uint16_t>(code % 100000); }

void Put16(std::vector<unsigned char>& out, std::size_t at, unsigned value, bool big)
{
    const auto lo = static_cast<unsigned char>(value & 0xFF);
    const auto hi = static_cast<unsigned char>((value >> 8) & 0xFF);
    out[at] = big ? hi : lo;
    out[at + 1] = big ? lo : hi;
}

}  // namespace

std::vector<unsigned char> Message_File_Bytes(std::vector<Message> messages, const Layout& layout,
                                              std::string* error)
{
    std::sort(messages.begin(), messages.end(),
              [](const Message& a, const Message& b) { return Key(a.code) < Key(b.code); });
    for (std::size_t i = 1; i < messages.size(); ++i) {
        if (Key(messages[i].code) == Key(messages[i - 1].code)) {
            *error = "two messages for code " + std::to_string(messages[i].code);
            return {};
        }
    }
    const std::size_t n = messages.size();
    const std::size_t unit = std::size_t{1} << layout.shift;
    std::size_t data_offset = 4 * n + 15;
    if (layout.shift > 0) data_offset = (4 * n + 16 + unit - 1) / unit * unit;

    // With shift 0 the data area begins on the last byte of the block
    // table: the blocks then start one unit in.
    const std::size_t tables_end = 4 * n + 16;
    const std::size_t lead = tables_end > data_offset ? (tables_end - data_offset + unit - 1) / unit : 0;

    // Blocks padded to whole units; one spare unit after the last, since a
    // reader reads one unit past the start of the next block.
    std::vector<std::size_t> starts;
    std::vector<unsigned char> data(lead * unit, 0);
    std::size_t largest = 0;
    for (const Message& m : messages) {
        starts.push_back(data.size() / unit);
        data.insert(data.end(), m.text.begin(), m.text.end());
        data.push_back(0);
        data.insert(data.end(), m.name.begin(), m.name.end());
        data.push_back(0);
        data.resize((data.size() + unit - 1) / unit * unit, 0);
    }
    starts.push_back(data.size() / unit);
    data.resize(data.size() + unit, 0);
    for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, (starts[i + 1] - starts[i] + 1) * unit);
    if (n > 0xFFFF || starts.back() > 0xFFFF || largest > 0xFFFF) {
        *error = "messages too large for the file format";
        return {};
    }

    const std::size_t head = std::max(tables_end, data_offset);
    std::vector<unsigned char> out(head, 0);
    const bool big = layout.big_endian;
    Put16(out, 0, kMagic, big);
    Put16(out, 4, static_cast<unsigned>(n), big);
    Put16(out, 8, static_cast<unsigned>(largest), big);
    Put16(out, 10, 0, big);
    Put16(out, 12, static_cast<unsigned>(layout.shift), big);
    for (std::size_t i = 0; i < n; ++i) Put16(out, 14 + 2 * i, Key(messages[i].code), big);
    for (std::size_t i = 0; i <= n; ++i) Put16(out, 14 + 2 * n + 2 * i, static_cast<unsigned>(starts[i]), big);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(head - data_offset), data.end());
    return out;
}

std::vector<Message> Parse_Message_Source(const std::string& text, std::string* error)
{
    std::vector<Message> messages;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        Message m;
        if (!(fields >> m.code >> m.name) || m.code < 0) {
            *error = "line " + std::to_string(number) + ": expected a code and a name";
            return {};
        }
        std::getline(fields, m.text);
        const std::size_t start = m.text.find_first_not_of(" \t");
        m.text = start == std::string::npos ? std::string() : m.text.substr(start);
        messages.push_back(std::move(m));
    }
    return messages;
}

}  // namespace nml::gen
